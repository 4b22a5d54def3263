/*
 * Draws the small question, message and input boxes of the text screen and waits for their
 * answers. The two confirm functions write into a window the caller already has, redraw their
 * blinking part through runKeys until a key ends the loop, and then clear the message line.
 * messageBox and inputBox build a centred window of their own with boxWindow; messageBox hands its
 * yes/no question to confirmYesNo, and inputBox hands the typing to editField.
 */
#include "ui/dialogs.h"

#include <algorithm>

#include "platform/text/sjis.h"
#include "ui/field_editor.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace dimoria::ui {
namespace {

// Widens the box to at least 22 and shifts it so that the left edge is odd and the right edge
// even. For n = 22, left is 29 and n grows to 23, giving the columns 29 to 52.
Window boxWindow(TextScreen& s, std::string_view title, int n) {
  n = std::max(n, 22);
  int left = (80 - n) / 2;
  if (left % 2 == 0) ++left;
  if ((left + n) % 2) ++n;
  return createWindow(title, kFrameBlock | kShadowByColour, left, 10, left + n, 14,
                      s.scheme.boxFrameColour, s.scheme.boxBodyColour);
}

int len(std::string_view t) { return static_cast<int>(t.size()); }

}  // namespace

// Returns 1 for Enter and 0 for Esc; other keys leave the question standing.
int confirmEnter(TextScreen& s, Window& w, std::string_view prompt) {
  showMessage(s, w, prompt);
  auto part = [&](int fg, int bg, const char* text) {
    s.setForeground(fg);
    s.setBackground(bg);
    s.putString(text);
  };
  part(kWhite, w.bodyColour, "yes:");
  part(kBlue, kWhite, "Enter");
  part(kWhite, w.bodyColour, " /no:");
  part(kBlue, kWhite, "Esc");
  part(kWhite, w.bodyColour, " ");
  // The place of the blinking question mark, which draw has to return to at each redraw.
  const int qx = s.whereX();
  const int qy = s.whereY();
  s.beepQuestion();
  int answer = 0;
  const auto draw = [&] {
    s.gotoXY(qx, qy);
    s.setBackground(s.blinkPhaseOn() ? s.scheme.selectionColour : w.bodyColour);
    s.putChar('?');
  };
  runKeys(
      s, draw,
      [&](std::uint16_t key) {
        if (key == kKeyEnter) answer = 1;
        return key != kKeyEnter && key != kKeyEsc;
      },
      Screen::Keys::Raw);
  clearMessage(s, w);
  return answer;
}

// With an empty prompt the choice appears where the cursor already stands. NO is preselected, so
// Enter alone declines, and Esc gives 0 even when YES is selected.
int confirmYesNo(TextScreen& s, Window& w, std::string_view prompt) {
  if (!prompt.empty()) showMessage(s, w, prompt);
  const int ax = s.whereX();
  const int ay = s.whereY();
  int answer = 0;
  s.beepQuestion();
  const auto draw = [&] {
    s.gotoXY(ax, ay);
    const bool phase = s.blinkPhaseOn();
    s.setForeground(kBlue);
    s.setBackground(w.bodyColour);
    s.putChar('[');
    // Both forms take eight columns with their brackets, so a redraw covers the one before it
    // exactly.
    if (answer == 1) {
      s.setBackground(phase ? s.scheme.selectionColour : w.bodyColour);
      s.putString("YES");
      s.setBackground(w.bodyColour);
      s.putString("/No");
    } else {
      s.putString("Yes/");
      s.setBackground(phase ? s.scheme.selectionColour : w.bodyColour);
      s.putString("NO");
      s.setBackground(w.bodyColour);
    }
    s.putChar(']');
  };
  runKeys(
      s, draw,
      [&](std::uint16_t key) {
        if (key == 'Y' || key == 'y' || key == kKeyLeft) {
          answer = 1;
        } else if (key == 'N' || key == 'n' || key == kKeyRight) {
          answer = 0;
        } else if (key == kKeyEsc) {
          answer = 0;
          return false;
        } else if (key == kKeyEnter) {
          return false;
        }
        return true;
      },
      Screen::Keys::Raw);
  clearMessage(s, w);
  return answer;
}

int confirmStart(TextScreen& s, Window& w) {
  return confirmYesNo(s, w, platform::sjis("開始しますか ? "));
}

int confirmFinish(TextScreen& s, Window& w) {
  return confirmYesNo(s, w, platform::sjis("終了してもいいですか ? "));
}

// Mode 0 shows text1 as the title and waits for a key, mode 1 asks text2 as a yes/no question, and
// other modes draw text2 and return without waiting. Only mode 1 can return 0.
int messageBox(TextScreen& s, std::string_view text1, std::string_view text2, int mode) {
  int n;
  if (mode == 1) {
    // Leaves room after text2 for the eight columns of the yes/no choice: lengths 10 and 20 give
    // 32.
    n = len(text1) > len(text2) + 10 ? len(text1) + 2 : len(text2) + 12;
  } else {
    n = std::max(len(text1), len(text2)) + 2;
  }
  int result = 1;
  if (mode == 0) {
    s.saveScreen();
    Window box = boxWindow(s, text1, n);
    drawWindow(s, box);
    s.setForeground(s.scheme.boxTextColour);
    s.beepOk();
    s.gotoXY(2, 1);
    s.putString(text2);
    s.gotoXY(2, 3);
    s.putString(platform::sjis("何かキーを押して下さい"));
    s.refreshScreen();
    // Any key, read directly.
    while (!s.terminal().readKey(-1)) {
    }
    s.restoreScreen();
    destroyWindow(s, box);
  } else if (mode == 1) {
    s.saveScreen();
    Window box = boxWindow(s, "", n);
    drawWindow(s, box);
    s.setForeground(s.scheme.boxTextColour);
    s.gotoXY(2, 1);
    s.putString(text1);
    // confirmYesNo takes no colour of its own, so the scheme's message colour is swapped for the
    // call and must be put back.
    const std::int16_t keep = s.scheme.messageColour;
    s.scheme.messageColour = s.scheme.boxTextColour;
    result = confirmYesNo(s, box, text2);
    s.scheme.messageColour = keep;
    s.restoreScreen();
    destroyWindow(s, box);
  } else {
    Window box = boxWindow(s, "", n);
    drawWindow(s, box);
    s.setForeground(s.scheme.boxTextColour);
    s.gotoXY(2, 1);
    s.putString(text2);
    s.refreshScreen();
    destroyWindow(s, box);
  }
  return result;
}

// Edits buffer in place and returns editField's verdict. The width covers the longer of the
// heading and the prompt with its field: a prompt of 8 and a field of 20 need 31.
bool inputBox(TextScreen& s, std::string_view heading, std::string_view prompt, std::string& buffer,
              FieldKind kind, int width, std::int32_t min, std::int32_t max) {
  const int n = std::max(len(heading) + 2, len(prompt) + width + 3);
  Window box = boxWindow(s, "", n);
  box.frameColour = 15;
  box.bodyColour = 7;
  drawWindow(s, box);
  s.setForeground(kBlack);
  s.gotoXY(2, 1);
  s.putString(heading);
  s.gotoXY(2, 3);
  s.putString(prompt);
  s.beepQuestion();
  const bool valid = editField(s, box, buffer, s.whereX(), s.whereY(), kind, width, min, max);
  drawWindowInactive(s, box);
  destroyWindow(s, box);
  return valid;
}

}  // namespace dimoria::ui
