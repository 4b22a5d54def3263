/*
 * Draws framed windows and a ten-key menu bar into the cells of a TextScreen and tracks which
 * window is in front and which takes the output. A window is a plain record until drawWindow or
 * selectWindow stores its address in the screen; from then on it must not move. Drawing a window
 * dims the former front one and selects the new one. The message routines select their window
 * themselves, but the menu bar leaves the text window reset, so select a window again before
 * printing into it.
 */
#include "ui/window.h"

#include <algorithm>
#include <cstring>

#include "platform/text/sjis.h"

namespace dimoria::ui {
namespace {

// The first n bytes of text without splitting a double-byte character.
std::string_view cut(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  // A lead byte in last place would lose its trail byte: with n = 20 and a lead byte at index 19,
  // 19 bytes remain.
  if (n > 0 && byteTypeAt(text, n - 1) == 1) --n;
  return text.substr(0, n);
}

// The screen holds bare pointers, so they must be cleared before the window's memory goes or takes
// on another window's values.
void forget(Window& w) {
  if (!w.screen) return;
  if (w.screen->frontWindow == &w) w.screen->frontWindow = nullptr;
  if (w.screen->currentWindow == &w) w.screen->currentWindow = nullptr;
}

void titleBar(TextScreen& s, const Window& w, int bg) {
  s.resetTextWindow();
  s.setForeground(kBlack);
  s.setBackground(bg);
  s.gotoXY(w.left, w.top);
  s.putString("  ");
  // Two blanks plus this field span the frame: columns 5 to 76 give 2 + 70 = 72 cells. The cap
  // keeps the bar within 80.
  int field = std::min(w.right - w.left - 1, 78);
  if (field < 0) field = 0;
  std::string_view title = cut(w.title, static_cast<std::size_t>(field));
  s.putString(title);
  s.putSpaces(field - static_cast<int>(title.size()));
}

void rules(TextScreen& s, const Window& w, int fg) {
  if (w.style & kRuleUnderFirstRow)
    for (int x = w.left + 1; x <= w.right - 1; ++x) s.putCell(x, w.top + 2, 0x06, fg, w.bodyColour);
  if (w.style & kRuleAboveLastRow)
    for (int x = w.left + 1; x <= w.right - 1; ++x)
      s.putCell(x, w.bottom - 2, 0x06, fg, w.bodyColour);
}

void printAt(TextScreen& s, int x, int y, int fg, int bg, std::string_view text) {
  s.resetTextWindow();
  s.gotoXY(x, y);
  s.setForeground(fg);
  s.setBackground(bg);
  s.putString(text);
}

void errorLine(TextScreen& s, Window& w, std::string_view text) {
  selectWindow(s, w);
  // Label and text take 4 + 20 cells: in a window from column 5 to 64 they fill inner columns 34
  // to 57 and leave the last, 58, free.
  s.gotoXY(w.right - w.left - 25, w.lastInnerRow());
  s.setForeground(kLightRed);
  s.putString(platform::sjis("ｴﾗｰ:"));
  s.setForeground(s.scheme.messageColour);
  std::string_view shown = cut(text, 20);
  s.putString(shown);
  s.putSpaces(20 - static_cast<int>(shown.size()));
  s.beepError();
  s.pauseMs(1500);
}

}  // namespace

Window::Window(const Window& other) { *this = other; }

Window& Window::operator=(const Window& other) {
  if (this == &other) return *this;
  forget(*this);
  std::memcpy(title, other.title, sizeof title);
  style = other.style;
  left = other.left;
  top = other.top;
  right = other.right;
  bottom = other.bottom;
  frameColour = other.frameColour;
  bodyColour = other.bodyColour;
  isCurrent = 0;
  messageColumn = other.messageColumn;
  messageWidth = other.messageWidth;
  // Registration goes by address, so a copy belongs to no screen until it is drawn or selected
  // itself.
  screen = nullptr;
  return *this;
}

Window::~Window() { forget(*this); }

Window createWindow(std::string_view title, std::uint16_t style, int left, int top, int right,
                    int bottom, int frameColour, int bodyColour) {
  Window w;
  std::string_view t = cut(title, 40);
  std::memcpy(w.title, t.data(), t.size());
  w.style = style;
  w.left = static_cast<std::int16_t>(left);
  w.top = static_cast<std::int16_t>(top);
  w.right = static_cast<std::int16_t>(right);
  w.bottom = static_cast<std::int16_t>(bottom);
  w.frameColour = static_cast<std::int16_t>(frameColour);
  w.bodyColour = static_cast<std::int16_t>(bodyColour);
  return w;
}

void destroyWindow(TextScreen& s, Window& w) {
  if (s.frontWindow == &w) s.frontWindow = nullptr;
  if (s.currentWindow == &w) s.currentWindow = nullptr;
  w.isCurrent = 0;
}

void drawWindow(TextScreen& s, Window& w) {
  if (s.frontWindow && s.frontWindow != &w) drawWindowInactive(s, *s.frontWindow);
  s.frontWindow = &w;
  w.screen = &s;
  titleBar(s, w, w.frameColour);
  s.fillRect(w.left + 1, w.top + 1, w.right - 1, w.bottom - 1, w.bodyColour);
  const int kind = w.style & 0xFF;
  const int fg = w.frameColour;
  const int bg = w.bodyColour;
  if (kind == kFrameBlock || kind == kFrameScroll) {
    for (int y = w.top + 1; y <= w.bottom - 1; ++y) {
      s.putCell(w.left, y, 0x14, fg, bg);
      s.putCell(w.right, y, 0x14, fg, bg);
    }
    for (int x = w.left; x <= w.right; ++x) s.putCell(x, w.bottom, 0x14, fg, bg);
  } else if (kind == kFrameLine) {
    for (int y = w.top + 1; y <= w.bottom - 1; ++y) {
      s.putCell(w.left, y, 0x05, fg, bg);
      s.putCell(w.right, y, 0x05, fg, bg);
    }
    s.putCell(w.left, w.bottom, 0x03, fg, bg);
    s.putCell(w.right, w.bottom, 0x04, fg, bg);
    for (int x = w.left + 1; x <= w.right - 1; ++x) s.putCell(x, w.bottom, 0x06, fg, bg);
  }
  if (kind == kFrameScroll) {
    printAt(s, w.left + 3, w.bottom, kBlack, w.frameColour,
            platform::sjis("PageUp,ctrl+R:上ｽｸﾛｰﾙ  PageDown,ctrl+C:下ｽｸﾛｰﾙ  ESC:戻る"));
  }
  rules(s, w, fg);
  if (w.style & (kShadowByColour | kShadowByCharacters)) {
    // With both shadow bits set, recolouring wins; it keeps the characters underneath, which the
    // other kind overwrites.
    const bool byColour = (w.style & kShadowByColour) != 0;
    auto shade = [&](int x, int y) {
      if (x > 80 || y > 24) return;
      if (byColour) {
        s.setCellColour(x, y, kBlue, kBlack);
      } else {
        s.putCell(x, y, 0x14, kBlue, kBlack);
      }
    };
    for (int x = w.left + 1; x <= w.right + 1; ++x) shade(x, w.bottom + 1);
    for (int y = w.top + 1; y <= w.bottom; ++y) shade(w.right + 1, y);
  }
  if (w.style & kHelpHint)
    printAt(s, w.right - 12, w.bottom, kBlack, w.frameColour, platform::sjis(" Tab:ﾍﾙﾌﾟ "));
  s.refreshScreen();
  // Comes last because the title bar and the hints reset the text window and leave their own
  // colours.
  selectWindow(s, w);
}

// Repaints title, frame and rules but not the contents. A line frame turns into blocks, and a
// scroll frame keeps its colours. The text window is left reset, so a window must be selected
// afterwards.
void drawWindowInactive(TextScreen& s, Window& w) {
  titleBar(s, w, kLightBlue);
  const int kind = w.style & 0xFF;
  if (kind == kFrameBlock || kind == kFrameLine) {
    for (int y = w.top + 1; y <= w.bottom; ++y) {
      s.putCell(w.left, y, 0x14, kLightBlue, w.bodyColour);
      s.putCell(w.right, y, 0x14, kLightBlue, w.bodyColour);
    }
    for (int x = w.left; x <= w.right; ++x) s.putCell(x, w.bottom, 0x14, kLightBlue, w.bodyColour);
  }
  rules(s, w, kLightBlue);
  s.refreshScreen();
  w.isCurrent = 0;
}

// Draws nothing and leaves the foreground colour as it was; callers set that themselves.
void selectWindow(TextScreen& s, Window& w) {
  s.setBackground(w.bodyColour);
  s.setTextWindow(w.left + 1, w.top + 1, w.right - 1, w.bottom - 1);
  w.isCurrent = 1;
  w.screen = &s;
  s.currentWindow = &w;
}

void showMessage(TextScreen& s, Window& w, std::string_view text) {
  selectWindow(s, w);
  s.setForeground(s.scheme.messageColour);
  s.gotoXY(w.messageColumn, w.lastInnerRow());
  s.putString(text);
}

void clearMessage(TextScreen& s, Window& w) {
  selectWindow(s, w);
  // Stops short of the last inner column: for columns 5 to 64 and message column 2, room is 56. A
  // messageWidth below 1 means all of it; a wider one is cut down in the window for good.
  const int room = w.right - w.left - w.messageColumn - 1;
  int n = room;
  if (w.messageWidth >= 1) {
    if (w.messageWidth > room) w.messageWidth = static_cast<std::int16_t>(room);
    n = w.messageWidth;
  }
  s.gotoXY(w.messageColumn, w.lastInnerRow());
  if (n > 0) s.putSpaces(n);
}

void showRangeError(TextScreen& s, Window& w, int code) {
  errorLine(s, w, code == 1 ? platform::sjis("ｽﾃｯﾌﾟｻｲｽﾞが0です") : platform::sjis("範囲外です"));
}

void showErrorText(TextScreen& s, Window& w, std::string_view text) { errorLine(s, w, text); }

void showFinished(TextScreen& s, Window& w) {
  // showMessage does not blank what lies beyond its own text, so the rest of a longer message
  // would stay.
  clearMessage(s, w);
  showMessage(s, w, platform::sjis("終了しました"));
  s.beepOk();
  s.pauseMs(1500);
}

// Gives the label's column, one right of its digit. Keys 5 and 9 open a new group with two extra
// cells: key 1 is at 3, key 5 at 33, key 9 at 63.
int menuLabelColumn(int n) {
  int c = 2;
  for (int k = 1; k < n; ++k) c += (k == 4 || k == 8) ? 9 : 7;
  return c + 1;
}

void drawMenuBar(TextScreen& s, std::string_view labels) {
  std::string copy(labels);  // labels may be the remembered string itself
  s.resetTextWindow();
  std::size_t pos = 0;
  for (int k = 1; k <= 10; ++k) {
    const int c = menuLabelColumn(k) - 1;
    s.gotoXY(c, 24);
    s.setForeground(kLightGreen);
    s.setBackground(kBlack);
    if (k == 1 || k == 5 || k == 9) {
      s.print("%1d", k);
    } else {
      s.putChar(' ');
    }
    std::string label;
    int fg = kBlack;
    int bg = kBlue;
    if (pos < copy.size()) {
      char first = copy[pos];
      // A '$' is a whole entry without a '|' after it and leaves the key blank; '-' shows its text
      // on blue. So "$-ab|$" gives a blank key, "ab" on blue and another blank.
      if (first == '$') {
        ++pos;
      } else {
        if (first == '-') {
          ++pos;
        } else {
          bg = s.scheme.menuLabelColour;
        }
        // Text longer than six bytes runs on into the next key.
        while (pos < copy.size() && copy[pos] != '|' && label.size() < 6)
          label.push_back(copy[pos++]);
        if (pos < copy.size() && copy[pos] == '|') ++pos;
      }
    }
    label.resize(6, ' ');
    s.setForeground(fg);
    s.setBackground(bg);
    s.putString(label);
  }
  s.menuLabels = copy;
}

void redrawMenuBar(TextScreen& s) { drawMenuBar(s, s.menuLabels); }

void drawMenuBarAndStatus(TextScreen& s, std::string_view labels) {
  drawMenuBar(s, labels);
  s.drawStatusIndicator();
}

void highlightMenuKey(TextScreen& s, int n) {
  if (n < 1 || n > 10) return;
  s.resetTextWindow();
  s.gotoXY(menuLabelColumn(n), 24);
  // Keeps the characters; the mark lasts until the bar is drawn again.
  s.paintBackground(6, kBlue);
}

}  // namespace dimoria::ui
