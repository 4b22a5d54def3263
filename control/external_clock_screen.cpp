/*
 * Runs programs by outside timecode, while the console's own tick still drives those that are not
 * armed. Each pass gives the received code to the follower, lets it judge the present time,
 * advances the programs it does not hold back, then looks at contacts and the weekly timer.
 * Contact inputs arm programs in that same follower. open() has to run first, since it builds the
 * desk that key() and draw() use; close() disarms and stops everything.
 */
#include "control/external_clock_screen.h"

#include "control/contact_firing.h"
#include "control/timer_screens.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/draw_pieces.h"
#include "ui/keys.h"
#include "ui/save_failure.h"
#include "ui/window.h"

namespace dimoria::control {

using platform::sjis;

// A contact input's program is armed to follow, not started on the tick.
class ExternalClockScreen::ArmingContacts final : public ContactActions {
 public:
  ArmingContacts(ContactActions& inner, TimecodeFollower& follower)
      : inner_(inner), follower_(follower) {}
  void setRunRange(int program, std::int16_t topLine, std::int16_t endLine,
                   std::int16_t mode) override {
    inner_.setRunRange(program, topLine, endLine, mode);
  }
  void startRun(int program) override { follower_.arm(program); }
  void stopAllCues() override {
    // Released before the inner stop, so the follower no longer holds a program when it is
    // stopped.
    for (int p = 0; p < data::kPrograms; ++p) follower_.release(p);
    inner_.stopAllCues();
  }
  void blackoutAll() override { inner_.blackoutAll(); }
  void setTriggersArmed(bool armed) override { inner_.setTriggersArmed(armed); }

 private:
  ContactActions& inner_;
  TimecodeFollower& follower_;
};

FollowOptions followOptions(const platform::Config& config) {
  const platform::Config::Timecode& t = config.timecode;
  FollowOptions o;
  switch (t.fps) {
    case platform::TimecodeFps::Auto: break;
    case platform::TimecodeFps::Fps24: o.rate = platform::TimecodeRate::Fps24; break;
    case platform::TimecodeFps::Fps25: o.rate = platform::TimecodeRate::Fps25; break;
    case platform::TimecodeFps::Fps2997Drop: o.rate = platform::TimecodeRate::Fps2997Drop; break;
    case platform::TimecodeFps::Fps30: o.rate = platform::TimecodeRate::Fps30; break;
  }
  // Seconds become whole milliseconds, rounded by the added half: 0.2506 gives 251.1, cut to 251.
  // The value must not be negative.
  o.freewheelMs = static_cast<std::uint64_t>(t.freewheel * 1000.0 + 0.5);
  o.offset = {static_cast<std::uint8_t>(t.offset[0]), static_cast<std::uint8_t>(t.offset[1]),
              static_cast<std::uint8_t>(t.offset[2]), static_cast<std::uint8_t>(t.offset[3]),
              platform::TimecodeRate::Fps30};
  return o;
}

// contacts_ is built from *follower_, so follower_ has to stay declared before it in the class;
// that also makes the wrapper go first on destruction.
ExternalClockScreen::ExternalClockScreen(ScreenServices& s)
    : c_(s),
      follower_(std::make_unique<TimecodeFollower>(s.runner, followOptions(s.config))),
      contacts_(std::make_unique<ArmingContacts>(s.contacts, *follower_)) {}

// Defined here because deleting an ArmingContacts needs the full class, which the header just
// declares.
ExternalClockScreen::~ExternalClockScreen() = default;

void ExternalClockScreen::open() {
  desk_ = std::make_unique<RunDesk>(c_, sjis("外部クロック実行"), ui::kFrameBlock,
                                    sjis("$$$表示換| 追従| 解除|$$$全暗転"));
  for (int p = 0; p < data::kPrograms; ++p) {
    // The range is set to the whole program: 3 lines give top 0 and end 2, while an empty program
    // gives end -1.
    const int count = c_.show.store.countProgramLines(p);
    engine::Player& player = c_.engine.players[p];
    player.lineCount = static_cast<std::int16_t>(count);
    player.topLine = 0;
    player.endLine = static_cast<std::int16_t>(count - 1);
  }
  if (c_.timecode != nullptr) {
    // A source that could not be had at start-up is tried again here.
    c_.timecode->open();
    c_.timecode->rewind();
    c_.timecode->take();  // what came while nobody looked is old
    // The wake callback keeps this reference, so close() has to clear it.
    platform::Terminal& terminal = c_.screen.terminal();
    c_.timecode->setWake([&terminal] { terminal.wake(); });
  }
  c_.engine.triggersArmed = 1;
  c_.engine.wakeTick();
  n_ = 0;
}

void ExternalClockScreen::pass() {
  const std::uint64_t now = c_.screen.terminal().nowMs();
  if (c_.timecode != nullptr) {
    for (const platform::TimecodeValue& v : c_.timecode->take()) {
      follower_->onTimecode(v.tc, v.fullFrame, now);
    }
  }
  // Called even when no code came, since a dropout shows up just as time passing; it follows the
  // loop so that fresh code counts first.
  follower_->poll(now);
  idle_ = 0;
  for (int p = 0; p < data::kPrograms; ++p) {
    int state = c_.runner.runState(p);
    // An armed program that has run out waits for the code to come back
    // before its end, never restarts on the tick; one not yet locked
    // fires nothing.
    const bool waits = follower_->armed(p) && (state == StateOver || !follower_->runs(p));
    // A program held back keeps the state read above, so one armed but not yet locked still counts
    // as idle when ready.
    if (!waits) state = c_.runner.advance(p);
    if (state == StateReady || state == StateOver) ++idle_;
  }
  // At most one contact is fired in a pass; the index is negative when none is triggered.
  const int contact = firstTriggered(c_.show, [this] { c_.screen.beepOk(); });
  if (contact >= 0) fireContact(c_.show, *contacts_, contact);
  // Gets the plain services, not the arming wrapper, so a program the weekly timer starts runs on
  // the console's tick.
  pollWeeklyTimerStep(c_);
}

void ExternalClockScreen::draw() {
  desk_->pass(n_);
  drawTimecode();
}

// Under the level grid: "TC hh:mm:ss:ff rate state", and ARM when the
// selected program follows.
void ExternalClockScreen::drawTimecode() {
  std::string text = "TC ";
  const auto last = follower_->last();
  text += last ? platform::formatTimecode(*last) : std::string("--:--:--:--");
  text += " ";
  std::string rate = last ? platform::rateText(last->rate) : "";
  // Padding keeps the line at a fixed width, so new text covers the old: 3 + 11 + 1 + 5 + 1 + 9 +
  // 4 makes 34 columns.
  rate.resize(5, ' ');
  text += rate + " ";
  int colour = 12;
  switch (follower_->state()) {
    case FollowState::Locked:
      text += "Locked   ";
      colour = 10;
      break;
    case FollowState::Freewheel:
      text += "Freewheel";
      colour = 14;
      break;
    case FollowState::Stopped: text += c_.timecode == nullptr ? "No source" : "Stopped  "; break;
  }
  text += follower_->armed(n_) ? " ARM" : "    ";
  ui::Window& w = desk_->window();
  ui::selectWindow(c_.screen, w);
  c_.screen.gotoXY(1, 21);
  ui::putPieces(c_.screen, {{text, colour, 8}});
}

bool ExternalClockScreen::key(std::uint16_t key) {
  desk_->markDue();
  if (c_.screen.shiftState() == 1) {
    ui::listKey(desk_->grid(), key);
    return true;
  }
  switch (key) {
    case ui::kKeyEsc:
      // Returning false leaves. If the last pass found every program ready or over, no question is
      // asked; otherwise the answer 1 leaves.
      if (idle_ == data::kPrograms) return false;
      return ui::confirmFinish(c_.screen, desk_->window()) != 1;
    case ui::fKey(4): desk_->switchView(); break;
    case ui::fKey(5): follower_->arm(n_); break;
    case ui::fKey(6): follower_->release(n_); break;
    case ui::fKey(10):
      if (ui::confirmYesNo(c_.screen, desk_->window(), sjis("暗転してもいいですか ? ")) == 1) {
        c_.runner.blackoutAll();
      }
      break;
    case ui::kKeyUp: n_ = n_ == 0 ? data::kPrograms - 1 : n_ - 1; break;
    case ui::kKeyDown: n_ = n_ == data::kPrograms - 1 ? 0 : n_ + 1; break;
    default:
      // Key '3' marks contact 2, which a later pass() picks up like a real input.
      if (c_.debugKeys && key >= '1' && key <= '9') markContactTriggered(c_.show, key - '1');
      break;
  }
  return true;
}

void ExternalClockScreen::close() {
  if (c_.timecode != nullptr) c_.timecode->setWake({});
  for (int p = 0; p < data::kPrograms; ++p) follower_->release(p);
  c_.runner.stopAllCues();
  c_.engine.triggersArmed = 0;
  c_.engine.wakeTick();
  desk_->close();
  if (!c_.files.saveSettings()) ui::showSaveFailure(c_.screen, c_.files.files());
}

void runExternalClock(ScreenServices& s) {
  ExternalClockScreen screen(s);
  ui::runScreen(s.screen, screen);
}

}  // namespace dimoria::control
