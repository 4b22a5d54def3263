#include "ui/text_screen.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/system/log.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace dimoria::ui {
namespace {

// The longest key wait of the screen loops without a blink to follow; it
// keeps a shown wall clock and the timer polls going.
constexpr int kLongestKeyWaitMs = 160;
// With the wall clock's second known: the wait ends this long after the
// second turns (past the coarse system time's own update), and lasts at
// most kLongestAlignedWaitMs.
constexpr int kAfterSecondMs = 15;
constexpr int kLongestAlignedWaitMs = 500;
// A screen that draws something blinking asks for the phase at every
// drawing; this long after it last asked, its waits no longer end at the
// turns of the phase.
constexpr std::uint64_t kBlinkAskedMs = 1000;

bool isLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Full-width forms of the half-width katakana 0xA1..0xDF, in order.
constexpr const char* kFullWidthKana =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

// The CP932 full-width form of a single byte; empty when there is none.
const std::string& fullWidthOf(std::uint8_t b) {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    t[0x20] = platform::sjis("　");
    for (unsigned c = 0x21; c <= 0x7E; ++c) {
      unsigned cp = 0xFF01 + (c - 0x21);
      std::string u{static_cast<char>(0xE0 | (cp >> 12)),
                    static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
      if (auto s = platform::utf8ToCp932(u)) t[c] = *s;
    }
    std::string_view kana = kFullWidthKana;
    for (unsigned c = 0xA1; c <= 0xDF; ++c) {
      auto piece = kana.substr((c - 0xA1) * 3, 3);
      if (auto s = platform::utf8ToCp932(piece)) t[c] = *s;
    }
    return t;
  }();
  return table[b];
}

// The status cell: "HLD" in yellow on red while the output is held, "OK " in
// green on blue otherwise.
struct StatusLook {
  const char* text;
  std::uint8_t attr;
};
StatusLook statusLook(bool held, bool outputFault) {
  if (outputFault) return StatusLook{"DMX", kRed << 4 | kWhite};
  return held ? StatusLook{"HLD", kRed << 4 | kYellow} : StatusLook{"OK ", kBlue << 4 | kGreen};
}

}  // namespace

int byteTypeAt(std::string_view text, std::size_t pos) {
  int s = 0;
  for (std::size_t i = 0; i < text.size() && i <= pos; ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (s == 0 || s == 2) {
      s = isLead(b) ? 1 : 0;
    } else {
      s = isTrail(b) ? 2 : 0;
    }
  }
  return s;
}

TextScreen::TextScreen(platform::Terminal& terminal) : terminal_(terminal) {}

// --- text window and output ---------------------------------------------

void TextScreen::setTextWindow(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, platform::kColumns);
  right = std::clamp(right, left, platform::kColumns);
  top = std::clamp(top, 1, platform::kRows);
  bottom = std::clamp(bottom, top, platform::kRows);
  winLeft_ = left;
  winTop_ = top;
  winRight_ = right;
  winBottom_ = bottom;
  curX_ = 1;
  curY_ = 1;
}

void TextScreen::gotoXY(int x, int y) {
  int w = winRight_ - winLeft_ + 1;
  int h = winBottom_ - winTop_ + 1;
  if (x < 1 || y < 1 || x > w || y > h) return;  // outside the window: ignored
  curX_ = x;
  curY_ = y;
}

void TextScreen::setForeground(int colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | (colour & 15));
}
void TextScreen::setBackground(int colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x0F) | (colour & 15) << 4);
}

void TextScreen::writeCell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (x < 1 || y < 1 || x > platform::kColumns || y > platform::kRows) return;
  ++cellWrites_;
  platform::Cell& cell = cells_[index(x, y)];
  // Screens that redraw every pass rewrite mostly the same cells; only a
  // change brings the terminal up to date.
  if (cell.ch == ch && cell.attr == attr) return;
  cell = {ch, attr};
  ++cellChanges_;
  dirty_ = true;
}

// Output wraps at the window's right edge; what would fall below its last
// row is dropped, so text never leaves the window.
void TextScreen::putChar(char c) {
  int w = winRight_ - winLeft_ + 1;
  int h = winBottom_ - winTop_ + 1;
  if (c == '\n') {
    curX_ = 1;
    if (curY_ <= h) ++curY_;
    return;
  }
  if (c == '\r') {
    curX_ = 1;
    return;
  }
  if (curX_ > w) {
    curX_ = 1;
    ++curY_;
  }
  if (curY_ > h) {
    curX_ = w + 1;
    curY_ = h + 1;
    return;
  }
  writeCell(winLeft_ + curX_ - 1, winTop_ + curY_ - 1, static_cast<std::uint8_t>(c), attr_);
  ++curX_;
}

void TextScreen::putString(std::string_view text) {
  for (char c : text) putChar(c);
}

void TextScreen::print(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    putString(std::string_view(small, static_cast<std::size_t>(n)));
  } else {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, copy);
    putString(std::string_view(big.data(), static_cast<std::size_t>(n)));
  }
  va_end(copy);
}

void TextScreen::clearWindow() {
  for (int y = winTop_; y <= winBottom_; ++y)
    for (int x = winLeft_; x <= winRight_; ++x) writeCell(x, y, ' ', attr_);
  curX_ = 1;
  curY_ = 1;
}

// --- helpers ------------------------------------------------------------

void TextScreen::resetTextWindow() { setTextWindow(1, 1, 80, 24); }

void TextScreen::saveScreen() {
  std::copy(cells_.begin(), cells_.begin() + 24 * platform::kColumns, saved_.begin());
}

void TextScreen::restoreScreen() {
  std::copy(saved_.begin(), saved_.begin() + 24 * platform::kColumns, cells_.begin());
  ++cellChanges_;
  // The hold may have changed while the copy was away (Alt+F10 in a help
  // page): a status cell comes back showing it as it is.
  if (statusShown()) {
    const StatusLook look = statusLook(holdNow(), hooks.outputFault && hooks.outputFault());
    for (int i = 0; i < 3; ++i)
      writeCell(77 + i, 24, static_cast<std::uint8_t>(look.text[i]), look.attr);
  }
  dirty_ = true;
  refreshScreen();
}

void TextScreen::refreshScreen() {
  dirty_ = true;
  flush();
}

void TextScreen::flush() {
  if (!dirty_) return;
  terminal_.present(cells_);
  dirty_ = false;
}

void TextScreen::putCell(int x, int y, std::uint8_t ch, int fg, int bg) {
  writeCell(x, y, ch, static_cast<std::uint8_t>((bg & 15) << 4 | (fg & 15)));
}

void TextScreen::setCellColour(int x, int y, int fg, int bg) {
  if (x < 1 || y < 1 || x > platform::kColumns || y > platform::kRows) return;
  writeCell(x, y, cells_[index(x, y)].ch, static_cast<std::uint8_t>((bg & 15) << 4 | (fg & 15)));
}

void TextScreen::fillRect(int left, int top, int right, int bottom, int bg) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) putCell(x, y, ' ', 0, bg);
}

void TextScreen::paintDesktop() {
  int bg = scheme.desktopColour;
  for (int y = 1; y <= 22; ++y)
    for (int x = 1; x <= 80; x += 2) {
      putCell(x, y, 0xF0, 0, bg);
      putCell(x + 1, y, 0x60, 0, bg);
    }
  for (int x = 1; x <= 80; ++x) putCell(x, 23, 0x14, 0, bg);
}

void TextScreen::paintBackground(int count, int bg) {
  int w = winRight_ - winLeft_ + 1;
  for (int i = 0; i < count; ++i) {
    if (curX_ > w) break;
    int ax = winLeft_ + curX_ - 1;
    int ay = winTop_ + curY_ - 1;
    if (ay <= winBottom_) {
      platform::Cell c = cells_[index(ax, ay)];
      writeCell(ax, ay, c.ch, static_cast<std::uint8_t>((c.attr & 0x0F) | (bg & 15) << 4));
    }
    ++curX_;
  }
}

void TextScreen::setBlackOn(int bg) {
  setForeground(kBlack);
  setBackground(bg);
}

void TextScreen::setTextStyle(int style) {
  switch (style) {
    case 0:
      setForeground(kBlue);
      setBackground(kLightGrey);
      break;
    case 1:
    case 2:
      setForeground(kYellow);
      setBackground(kLightBlue);
      break;
    case 3:
      setForeground(kBlue);
      setBackground(kWhite);
      break;
    default: break;
  }
}

void TextScreen::putSpaces(int n) {
  n = ((n % 256) + 256) % 256;
  for (int i = 0; i < n; ++i) putChar(' ');
}

void TextScreen::putUnderscored(std::string_view text) {
  for (char c : text) {
    if (c == ' ') {
      std::uint8_t keep = attr_;
      setForeground(kBlue);
      putChar('_');
      attr_ = keep;
    } else {
      putChar(c);
    }
  }
}

void TextScreen::putFullWidth(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (isLead(b) && i + 1 < text.size() && isTrail(static_cast<std::uint8_t>(text[i + 1]))) {
      putChar(text[i]);
      putChar(text[i + 1]);
      ++i;
      continue;
    }
    const std::string& wide = fullWidthOf(b);
    if (wide.empty()) {
      putChar(text[i]);
    } else {
      putString(wide);
    }
  }
}

void TextScreen::drawBigText(std::string_view text, int fill, int shadow) {
  for (char ch : text) {
    auto c = static_cast<std::uint8_t>(ch);
    const int x0 = curX_;
    const int y0 = curY_;
    const bool upper = c >= 'A' && c <= 'Z';
    const int w = upper ? 2 : 1;
    auto blank = [&](int x, int y, int bg) {
      int ax = winLeft_ + x - 1;
      int ay = winTop_ + y - 1;
      if (x >= 1 && ax <= winRight_ && y >= 1 && ay <= winBottom_) putCell(ax, ay, ' ', 0, bg);
    };
    if (font) {
      const auto& glyph = font->glyphs[c];
      for (int row = 1; row <= 15; ++row) {
        std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
        int y = y0 + row - 1;
        bool previous = false;
        for (int col = 0; col <= 6; ++col) {
          bool set = (bits & (0x80 >> col)) != 0;
          if (set) {
            for (int k = 0; k < w; ++k) blank(x0 + col * w + k, y, fill);
          } else if (previous) {
            blank(x0 + col * w, y, shadow);
          }
          previous = set;
        }
        if (bits & 0x02) blank(x0 + 7 * w, y, shadow);
      }
    } else {
      // No screen font: the character itself, in the fill colour.
      int ax = winLeft_ + x0 - 1;
      int ay = winTop_ + y0 - 1;
      if (ax <= winRight_ && ay <= winBottom_) putCell(ax, ay, c, fill, shadow);
    }
    int advance = 8;
    if (c == 'I') {
      advance = 14;
    } else if (upper) {
      advance = 16;
    } else if (c == '1' || c == 'c' || c == 'e' || c == 'i' || c == 'l') {
      advance = 7;
    }
    curX_ = x0 + advance;
    curY_ = y0;
  }
}

bool TextScreen::holdNow() {
  if (hooks.holdState) hold = hooks.holdState();
  return hold;
}

void TextScreen::drawStatusIndicator() {
  resetTextWindow();
  gotoXY(77, 24);
  const StatusLook look = statusLook(holdNow(), hooks.outputFault && hooks.outputFault());
  setAttribute(look.attr);
  putString(look.text);
}

bool TextScreen::statusShown() const {
  const char text[] = {static_cast<char>(cell(77, 24).ch), static_cast<char>(cell(78, 24).ch),
                       static_cast<char>(cell(79, 24).ch)};
  const std::string_view shown(text, sizeof text);
  return shown == "HLD" || shown == "OK " || shown == "DMX";
}

void TextScreen::refreshStatusCell() {
  if (!hooks.outputFault || !statusShown()) return;
  const StatusLook look = statusLook(holdNow(), hooks.outputFault());
  for (int i = 0; i < 3; ++i) {
    if (cell(77 + i, 24).ch != static_cast<std::uint8_t>(look.text[i]) ||
        cell(77 + i, 24).attr != look.attr) {
      writeCell(77 + i, 24, static_cast<std::uint8_t>(look.text[i]), look.attr);
    }
  }
}

std::string TextScreen::textAt(int x, int y, int n) const {
  std::string s;
  for (int i = 0; i < n && x + i <= platform::kColumns; ++i)
    s.push_back(static_cast<char>(cell(x + i, y).ch));
  return s;
}

// --- keys and timing ------------------------------------------------------

std::uint16_t TextScreen::readKey() {
  for (;;) {
    flush();
    auto event = terminal_.readKey(-1);
    if (!event) {
      refreshStatusCell();
      continue;
    }
    if (event->unconvertible) {
      beepError();  // typed text with no code page 932 form is dropped
      continue;
    }
    std::uint16_t key = translateKey(event->word);
    if (key == 0) continue;  // keys without a command key are discarded
    lastModifiers_ = event->modifiers;
    return key;
  }
}

std::uint16_t TextScreen::readCommandKey() {
  std::uint16_t key = readKey();
  if (key == kKeyAltF10) {
    hold = hooks.toggleHold ? hooks.toggleHold() : !hold;
    beepOk();
    drawStatusIndicator();
    if (currentWindow) selectWindow(*this, *currentWindow);
  }
  return key;
}

// Sleeps until a key arrives, the tick changed what the screen shows (it
// wakes the terminal), the blink phase turns while something blinks, or
// 160 ms passed, so a waiting screen wakes a few times a second and a
// running show's cues still fire within a tick. Only a screen that draws
// a blink is woken at its turns: one that follows a fade is woken by the
// tick anyway, and an extra wake-up at each turn would only cost.
bool TextScreen::keyWaiting() {
  refreshStatusCell();
  flush();
  int wait = kLongestKeyWaitMs;
  if (hooks.wallMsIntoSecond) {
    const int into = hooks.wallMsIntoSecond();
    if (into >= 0 && into < 1000) {
      const int untilTurn =
          into < kAfterSecondMs ? kAfterSecondMs - into : 1000 + kAfterSecondMs - into;
      wait = std::min(std::max(untilTurn, 1), kLongestAlignedWaitMs);
    }
  }
  const auto mask = static_cast<std::uint32_t>(scheme.blinkMask);
  const std::uint32_t step = mask & (~mask + 1);  // lowest set bit: ticks between turns
  const std::uint64_t now = terminal_.nowMs();
  if (mask != 0 && blinkAskedMs_ && now < *blinkAskedMs_ + kBlinkAskedMs) {
    const std::uint64_t turn = (now / 20 / step + 1) * step * 20;
    wait = static_cast<int>(std::min<std::uint64_t>(turn - now, static_cast<std::uint64_t>(wait)));
  }
  return terminal_.keyWaiting(wait);
}

bool TextScreen::keyReady() {
  flush();
  return terminal_.keyWaiting(0);
}

int TextScreen::shiftState() const {
  switch (lastModifiers_ & (platform::kModShift | platform::kModCtrl | platform::kModAlt)) {
    case 0: return 0;
    case platform::kModShift: return 1;
    case platform::kModCtrl: return 3;
    case platform::kModAlt: return 2;
    default: return -1;
  }
}

std::uint32_t TextScreen::tickCount() { return static_cast<std::uint32_t>(terminal_.nowMs() / 20); }

bool TextScreen::blinkPhaseOn() {
  blinkAskedMs_ = terminal_.nowMs();
  return (tickCount() & static_cast<std::uint32_t>(scheme.blinkMask)) == 0;
}

void TextScreen::pauseMs(int n) {
  flush();
  if (n > 0) terminal_.sleepMs(n * delayFactor);
}

void TextScreen::tone(int totalMs) {
  terminal_.bell();
  pauseMs(totalMs);
}

void TextScreen::beepClick() {
  if (buzzing()) tone(20);
}

void TextScreen::beepOk() {
  if (buzzing()) tone(80);
}

void TextScreen::beepError() {
  if (!buzzing()) return;
  // Three bursts of 50 + 10 x 8 ms each followed by 50 ms of silence.
  for (int i = 0; i < 3; ++i) tone(180);
}

void TextScreen::beepQuestion() {
  if (buzzing()) tone(150);
}

void TextScreen::fatalError(std::string_view text) {
  beepError();
  resetTextWindow();
  setForeground(kWhite);
  setBackground(kBlack);
  setTextWindow(1, 1, 80, 25);
  clearWindow();
  std::string message = platform::sjis("致命的エラー:") + std::string(text);
  const std::optional<std::string> logged = platform::cp932ToUtf8(message);
  platform::logError("fatal error: " + (logged ? *logged : std::string("(unreadable text)")));
  putString(message);
  putString("\n");
  putString(platform::sjis("  何かキーを押してください"));
  refreshScreen();
  if (terminal_.interactive()) {
    // Any key, even one without a command key, answers.
    while (!terminal_.readKey(-1)) {
    }
  }
  terminal_.exitProgram(1, message);
  std::abort();  // exitProgram does not return
}

}  // namespace dimoria::ui
