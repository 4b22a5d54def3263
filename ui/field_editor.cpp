/*
 * Edits a field in place with a key loop over a byte buffer and an insertion point p, then parses
 * and range-checks the result. Typing cuts the text at p and appends, so it changes only the end.
 * Both loops select the window again after drawing the menu bar, because the bar resets the text
 * window. Esc and Enter on an empty field look the same to the caller, false with an empty buffer,
 * while a rejected number stays in the buffer. editTimePart is editField with the position and
 * limit of one clock part.
 */
#include "ui/field_editor.h"

#include <cstdio>

#include "platform/text/sjis.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace dimoria::ui {
namespace {

using Kind = FieldKind;

// Shift-JIS lead bytes. 0xA1 to 0xDF are left out because they are single-byte half-width
// katakana.
bool isLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isControl(std::uint8_t c) { return c < 0x20 || c == 0x7F; }

void trimTrailingBlanks(std::string& b) {
  while (!b.empty() && b.back() == ' ') b.pop_back();
}

// The starting insertion point: after the text, or on the last character
// of a full field, so that the next character replaces it. A double-byte
// last character is taken whole.
std::size_t startPoint(const std::string& b, int width) {
  // "AB" in five cells starts at 2 and "ABCDE" at 4. "ABC" plus a double-byte character also fills
  // five cells, but 4 is its second byte, so the start moves back to 3.
  std::size_t p = b.size();
  const auto w = static_cast<std::size_t>(width);
  if (p >= w && w > 0) {
    p = w - 1;
    if (p > 0 && byteTypeAt(b, p) == 2) --p;
  }
  return p;
}

// BS: the character before the insertion point goes; in a full field with
// the cursor on the last character, that character goes.
void backspace(std::string& b, std::size_t& p) {
  // At 0 or 1 the whole buffer goes, not just one character: "AB" in a two-wide field starts at 1
  // and BS empties it.
  if (p < 2) {
    b.clear();
    p = 0;
    return;
  }
  // On the last character p already marks the cut: "ABCDE" at 4 becomes "ABCD". After the text p
  // steps back first, so "ABCDx" at 5 gives "ABCD" as well.
  const bool onLast =
      p < b.size() && (p + 1 == b.size() || (p + 2 == b.size() && byteTypeAt(b, p) == 1));
  if (!onLast) --p;
  b.resize(p);
  // Cutting one byte off a double-byte character leaves its lead byte at the end, which has to go
  // too.
  if (p > 0 && byteTypeAt(b, p - 1) == 1) {
    --p;
    b.resize(p);
  }
}

void drawPadded(TextScreen& s, std::string_view text, int width, bool rightAligned) {
  // Text longer than width gives a negative pad and is printed whole, without blanks.
  int pad = width - static_cast<int>(text.size());
  if (rightAligned && pad > 0) s.putSpaces(pad);
  s.putString(text);
  if (!rightAligned && pad > 0) s.putSpaces(pad);
}

// The whole field in its display format, blinking yellow on light blue /
// black on yellow.
void drawBlinking(TextScreen& s, const std::string& b, int x, int y, int width) {
  s.gotoXY(x, y);
  if (s.blinkPhaseOn()) {
    s.setForeground(kYellow);
    s.setBackground(kLightBlue);
  } else {
    s.setForeground(kBlack);
    s.setBackground(kYellow);
  }
  drawPadded(s, b, width, true);
}

void drawTextField(TextScreen& s, const std::string& b, std::size_t p, int x, int y, int width) {
  const bool phase = s.blinkPhaseOn();
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t i = 0; i < w; ++i) {
    s.gotoXY(x + static_cast<int>(i), y);
    s.setForeground(kYellow);
    s.setBackground(kLightBlue);
    // When p is past the last cell of a full field, the cursor shows on that last cell.
    if (phase && (i == p || (p == w && i == w - 1))) {
      s.setForeground(kBlack);
      s.setBackground(kYellow);
    } else if (i > b.size()) {
      // The cell right after the text stays light blue, so the insertion point can be seen in the
      // other blink phase; cells beyond it are dark. With "AB" in five cells, cell 2 is light and
      // cells 3 and 4 are dark.
      s.setBackground(kBlue);
    }
    s.putChar(i < b.size() ? b[i] : ' ');
  }
}

void finalDraw(TextScreen& s, Window& w, const std::string& b, int x, int y, int width,
               bool rightAligned) {
  s.gotoXY(x, y);
  s.setForeground(kYellow);
  s.setBackground(w.bodyColour);
  drawPadded(s, b, width, rightAligned);
}

}  // namespace

std::optional<std::int32_t> decimalValue(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : text) {
    // A full stop ends the number: a field started with "." reads as 0.
    if (c == '.') break;
    // A sign or a blank after the digits is refused here as well, so a returned value is not
    // negative.
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Checking after each digit keeps v small enough for the next step to fit 64 bits, however
    // long the text is.
    if (v > INT32_MAX) return std::nullopt;
  }
  return static_cast<std::int32_t>(v);
}

std::optional<std::int32_t> scaledValue(std::string_view text, int digits) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t whole = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    if (whole > INT32_MAX) return std::nullopt;
  }
  std::int64_t fraction = 0;
  int taken = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Further decimals are read but dropped, which rounds down: "1.25" with one digit gives 12.
      if (taken < digits) {
        fraction = fraction * 10 + (text[i] - '0');
        ++taken;
      }
    }
  }
  // Missing decimals count as zeros: "12.5" with two digits has fraction 5, which becomes 50, and
  // the result is 12 x 100 + 50 = 1250.
  for (; taken < digits; ++taken) fraction *= 10;
  std::int64_t scale = 1;
  for (int d = 0; d < digits; ++d) scale *= 10;
  std::int64_t v = whole * scale + fraction;
  if (v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

bool editField(TextScreen& s, Window& w, std::string& buffer, int x, int y, FieldKind kind,
               int width, std::int32_t min, std::int32_t max) {
  const bool text = kind == Kind::Text;
  if (width < 1) width = 1;
  drawMenuBar(s, text ? std::string_view(platform::sjis("日本語|半英数")) : std::string_view());
  trimTrailingBlanks(buffer);
  std::size_t p = startPoint(buffer, width);
  const auto limit = static_cast<std::size_t>(width);
  s.fepInit();
  selectWindow(s, w);
  bool dropTrail = false;  // the second byte of a rejected double-byte character
  const auto draw = [&] {
    // While the input method is on, the key handler below draws the field after each key, so this
    // callback leaves it alone.
    if (text) {
      if (!s.fepIsOn()) drawTextField(s, buffer, p, x, y, width);
    } else {
      drawBlinking(s, buffer, x, y, width);
    }
  };
  // The handler returns false to end the loop. In this key mode Alt+F10 arrives here like other
  // keys and is refused with a beep instead of toggling the hold.
  runKeys(
      s, draw,
      [&](std::uint16_t key) {
        bool done = false;
        // The flag covers just the next key, whatever it is, so it is copied and cleared before
        // the switch.
        const bool skip = dropTrail;
        dropTrail = false;
        switch (key) {
          case kKeyEsc:
            buffer.clear();
            done = true;
            break;
          case kKeyEnter: done = true; break;
          case kKeyBackspace: backspace(buffer, p); break;
          case kKeyDelete:
            buffer.clear();
            p = 0;
            break;
          // In a numeric field F1 and F2 do nothing, and they do not beep.
          case fKey(1):
            if (text) s.fepOn();
            break;
          case fKey(2):
            if (text) s.fepOff();
            break;
          default: {
            const auto c = static_cast<std::uint8_t>(key & 0xFF);
            // Without this a second byte such as 0x41 would be stored as the letter 'A'. It goes
            // without a beep, as the lead byte has already caused one.
            if (skip && !isControl(c)) break;  // dropped with its lead byte
            // width counts bytes, which are also screen cells. A key with a high byte set is a
            // special key, not a character.
            bool accepted = !isControl(c) && p < limit && (key & 0xFF00) == 0;
            if (accepted && kind == Kind::Decimal) accepted = c >= '0' && c <= '9';
            if (accepted && kind == Kind::Tenths) accepted = (c >= '0' && c <= '9') || c == '.';
            // A double-byte character needs room for both bytes; with one cell
            // left it is refused whole rather than stored half.
            if (accepted && text && isLead(c) && p + 1 >= limit) {
              accepted = false;
              dropTrail = true;
            }
            if (!accepted) {
              s.beepError();
              break;
            }
            // Dropping the text from p on makes a typed character replace the last one of a full
            // field: "ABCDE" at 4 and 'x' give "ABCDx" with p at 5, where further characters are
            // refused.
            buffer.resize(p);
            buffer.push_back(static_cast<char>(c));
            ++p;
            break;
          }
        }
        if (text && s.fepIsOn()) {
          s.gotoXY(x, y);
          s.setForeground(kBlack);
          s.setBackground(kCyan);
          s.putString(buffer);
          s.setBackground(kBlue);
          s.putSpaces(width - static_cast<int>(buffer.size()));
        }
        return !done;
      },
      Screen::Keys::Raw);
  s.fepOff();
  s.fepRestore();
  drawMenuBar(s);
  selectWindow(s, w);
  bool valid = false;
  if (!buffer.empty()) {
    if (text) {
      valid = true;
    } else {
      auto v = kind == Kind::Decimal ? decimalValue(buffer) : scaledValue(buffer, 1);
      // min and max are in the parsed unit, so 999 means 99.9 in a field of tenths. A text that
      // does not parse gets the same error line as one out of range.
      valid = v && *v >= min && *v <= max;
      if (!valid) showRangeError(s, w, 0);
    }
  }
  finalDraw(s, w, buffer, x, y, width, !text);
  return valid;
}

bool editTimePart(TextScreen& s, Window& w, std::string& buffer, int x, int y, int part,
                  platform::ClockReading& time) {
  struct Layout {
    int dx, width, max;
  };
  // dx is the column within "hh:mm:ss:ff". Tenth and frame share column 9, because a time shows
  // one or the other there.
  static constexpr Layout kParts[5] = {{0, 2, 23}, {3, 2, 59}, {6, 2, 59}, {9, 1, 9}, {9, 2, 29}};
  if (part < 0 || part > 4) return false;
  const Layout& l = kParts[part];
  if (!editField(s, w, buffer, x + l.dx, y, FieldKind::Decimal, l.width, 0, l.max)) return false;
  // A true result means that the text parsed and lies within 0 and l.max, so the optional holds a
  // value and it fits a byte. On false, time keeps its old part.
  auto v = static_cast<std::uint8_t>(*decimalValue(buffer));
  switch (part) {
    case 0: time.hour = v; break;
    case 1: time.minute = v; break;
    case 2: time.second = v; break;
    case 3: time.tenth = v; break;
    default: time.frame = v; break;
  }
  return true;
}

void drawTimeParts(TextScreen& s, const platform::ClockReading& time, bool useFrames, int part) {
  const int x0 = s.whereX();
  const int y0 = s.whereY();
  s.print("%02d:%02d:%02d:", time.hour, time.minute, time.second);
  if (useFrames) {
    s.print("%02d", time.frame);
  } else {
    s.print("%1d", time.tenth);
  }
  // Each group and its colon take three columns, counted from where printing began: with x0 = 10,
  // part 3 is marked from column 19. That last group is one column wide for tenths and two for
  // frames.
  s.gotoXY(x0 + 3 * part, y0);
  s.paintBackground(part == 3 && !useFrames ? 1 : 2, kGreen);
}

bool editStepTime(TextScreen& s, Window& w, std::string& buffer, int x, int y) {
  constexpr int kWidth = 5;
  drawMenuBar(s, platform::sjis("タップ"));
  trimTrailingBlanks(buffer);
  std::size_t p = startPoint(buffer, kWidth);
  // The tap counter counts engine ticks; without an engine, the screen's clock.
  auto ticksNow = [&s]() -> std::uint32_t {
    return s.hooks.freeTicks ? s.hooks.freeTicks() : s.tickCount();
  };
  // Empty until the first tap, which only starts the measurement. Later taps measure from the tap
  // just before them.
  std::optional<std::uint32_t> lastTap;
  selectWindow(s, w);
  runKeys(
      s, [&] { drawBlinking(s, buffer, x, y, kWidth); },
      [&](std::uint16_t key) {
        bool done = false;
        switch (key) {
          case kKeyEsc:
            buffer.clear();
            done = true;
            break;
          case kKeyEnter: done = true; break;
          case kKeyBackspace: backspace(buffer, p); break;
          case kKeyDelete:
            buffer.clear();
            p = 0;
            break;
          case fKey(1): {
            s.beepClick();
            const std::uint32_t now = ticksNow();
            if (lastTap) {
              const std::uint32_t interval = now - *lastTap;  // wraps correctly
              char text[32];
              // Fifty ticks are one second: 25 ticks give " 0.50", 5000 give "100.00". The leading
              // blank fills the field and is skipped when the value is parsed.
              std::snprintf(text, sizeof text, "%5.2f", interval / 50.0);
              buffer = text;
              // A measured time fills the field, so p lands on its last digit and the next key
              // corrects that digit.
              p = startPoint(buffer, kWidth);
            }
            lastTap = now;
            break;
          }
          default: {
            const auto c = static_cast<std::uint8_t>(key & 0xFF);
            bool accepted = !isControl(c) && (key & 0xFF00) == 0 &&
                            p < static_cast<std::size_t>(kWidth) &&
                            ((c >= '0' && c <= '9') || c == '.');
            if (!accepted) {
              s.beepError();
              break;
            }
            buffer.resize(p);
            buffer.push_back(static_cast<char>(c));
            ++p;
            break;
          }
        }
        return !done;
      },
      Screen::Keys::Raw);
  selectWindow(s, w);
  bool valid = false;
  if (!buffer.empty()) {
    auto v = scaledValue(buffer, 2);
    // The value is in hundredths: 9999 is 99.99 s, and a tapped "100.00" reads as 10000 and is
    // refused.
    valid = v && *v >= 0 && *v <= 9999;
    if (!valid) {
      showRangeError(s, w, 0);
    } else {
      // A valid entry blanks the place of the range error, so a message from an earlier attempt
      // does not stay.
      s.gotoXY(w.right - w.left - 25, w.lastInnerRow());
      s.putSpaces(24);
    }
  }
  // The menu bar resets the text window: the field is drawn in its window again.
  drawMenuBar(s);
  selectWindow(s, w);
  finalDraw(s, w, buffer, x, y, kWidth, true);
  return valid;
}

}  // namespace dimoria::ui
