/*
 * Turns typed keys and queued outside calls into GO, BACK, GO to cue and grand master changes.
 * key() serves an open entry before the plain keys and returns false to hand a key back to the
 * caller. The entry's text grows in text_ until finishEntry() reads it as a cue number or a
 * percentage, depending on entry_. pass() empties the RemoteCalls queue, which accepts posts
 * between open() and close(). Refusals of typed calls reach the message line through say();
 * results of outside calls are not shown.
 */
#include "control/called_keys.h"

#include "engine/output_stage.h"
#include "platform/text/sjis.h"
#include "ui/field_editor.h"
#include "ui/keys.h"

namespace dimoria::control {

namespace {

using platform::sjis;

// The limit counts the decimal point as a character, so "123.4" takes five of the six places.
constexpr std::size_t kCueDigits = 6;     // "9999.9"
constexpr std::size_t kMasterDigits = 3;  // "100"

bool isDigit(std::uint16_t key) { return key >= '0' && key <= '9'; }

}  // namespace

CalledKeys::CalledKeys(ScreenServices& s) : s_(s), calls_(s.memory.get<RemoteCalls>()) {}

void CalledKeys::open() { calls_.setTaking(true); }

// A half-typed entry must not greet the next visit. text_ may keep old characters, since
// openEntry() replaces it.
void CalledKeys::close() {
  calls_.setTaking(false);
  entry_ = Entry::None;
}

bool CalledKeys::key(ui::Window& window, int n, std::uint16_t key) {
  // The key that wipes a message is still handled below, so no press is lost.
  if (messageShown_) {
    ui::clearMessage(s_.screen, window);
    messageShown_ = false;
  }
  if (entry_ != Entry::None) {
    const std::size_t room = entry_ == Entry::Cue ? kCueDigits : kMasterDigits;
    if (isDigit(key) ||
        (key == '.' && entry_ == Entry::Cue && text_.find('.') == std::string::npos)) {
      // A full entry still takes the key: after "100" for the master, another 0 changes nothing
      // and does not reach the caller.
      if (text_.size() < room) text_.push_back(static_cast<char>(key));
      drawEntry(window);
      return true;
    }
    switch (key) {
      case ui::kKeyBackspace:
        if (!text_.empty()) text_.pop_back();
        drawEntry(window);
        return true;
      case ui::kKeyEnter: finishEntry(window, n); return true;
      case ui::kKeyEsc: closeEntry(window); return true;
      default:
        // Any other key leaves the entry and does what it always does.
        closeEntry(window);
        return false;
    }
  }
  const bool called = s_.runner.called(n);
  switch (key) {
    case ui::fKey(3): s_.runner.setCalled(n, !called); return true;
    case ui::fKey(9): openEntry(window, Entry::Master, ""); return true;
    case ui::kKeySpace:
    case ui::kKeyEnter:
      if (!called) return false;
      say(window, goNext(s_.runner, n));
      return true;
    case ui::kKeyBackspace:
      if (!called) return false;
      say(window, goBack(s_.runner, n, backTicksOf(s_.config.run.backTime)));
      return true;
    default:
      if (called && isDigit(key)) {
        // The digit that opens the entry is also its first character.
        openEntry(window, Entry::Cue, std::string(1, static_cast<char>(key)));
        return true;
      }
      return false;
  }
}

void CalledKeys::pass(ui::Window& window) {
  // take() hands over the whole queue at once, so cues fire without its lock held; a call posted
  // meanwhile waits for the next pass.
  for (const RemoteCall& call : calls_.take()) {
    const int p = call.program;
    switch (call.kind) {
      case RemoteCall::Go: goNext(s_.runner, p); break;
      case RemoteCall::Back: goBack(s_.runner, p, backTicksOf(s_.config.run.backTime)); break;
      case RemoteCall::GoTo: {
        const int line =
            lineOfCueNumber(s_.show, p, call.cueTenths, s_.show.store.countProgramLines(p));
        goToLine(s_.runner, p, line);
        break;
      }
    }
  }
  (void)window;
}

void CalledKeys::openEntry(ui::Window& window, Entry entry, std::string text) {
  entry_ = entry;
  text_ = std::move(text);
  drawEntry(window);
}

void CalledKeys::drawEntry(ui::Window& window) {
  // messageShown_ stays false for a prompt, so the next key edits the entry instead of wiping it
  // as a message.
  ui::clearMessage(s_.screen, window);
  const char* prompt = entry_ == Entry::Cue ? "ｷｭｰ番号: " : "ﾏｽﾀｰ(%): ";
  ui::showMessage(s_.screen, window, sjis(prompt) + text_ + "_");
}

void CalledKeys::closeEntry(ui::Window& window) {
  entry_ = Entry::None;
  text_.clear();
  ui::clearMessage(s_.screen, window);
}

void CalledKeys::finishEntry(ui::Window& window, int n) {
  // closeEntry() resets both members and clears the message line, so they are copied first and a
  // refusal is printed afterwards.
  const Entry entry = entry_;
  const std::string text = text_;
  closeEntry(window);
  if (entry == Entry::Master) {
    const std::optional<std::int32_t> percent = ui::decimalValue(text);
    if (!percent || *percent < 0 || *percent > 100) {
      message(window, "範囲外です", true);
      return;
    }
    s_.engine.grandMaster = engine::masterLevelOfPercent(*percent);
    s_.engine.wakeTick();
    return;
  }
  const std::optional<std::int32_t> tenths = ui::scaledValue(text, 1);
  const int line =
      tenths ? lineOfCueNumber(s_.show, n, *tenths, s_.show.store.countProgramLines(n)) : -1;
  // A number that does not parse or matches no cue arrives as -1, which goToLine() refuses as out
  // of range.
  say(window, goToLine(s_.runner, n, line));
}

void CalledKeys::say(ui::Window& window, CallResult result) {
  switch (result) {
    case CallResult::AtEnd: message(window, "最後のｷｭｰです", true); break;
    case CallResult::NoPrevious: message(window, "前のｷｭｰがありません", true); break;
    case CallResult::OutOfRange: message(window, "範囲外です", true); break;
    default: break;
  }
}

// Shown until the next key; never a pause, so no cue waits for it.
void CalledKeys::message(ui::Window& window, const char* utf8, bool error) {
  ui::clearMessage(s_.screen, window);
  ui::showMessage(s_.screen, window, sjis(utf8));
  // A click, not the long error beep: the run loop waits for no sound.
  if (error) s_.screen.beepClick();
  messageShown_ = true;
}

}  // namespace dimoria::control
