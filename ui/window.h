// Framed windows over the desktop, their message line, and the
// function-key menu bar of row 24. A window is drawn active (front and
// current) or inactive; text output then goes to its inner area, whose
// positions are 1-based and whose last row is the message line.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/text_screen.h"

namespace dimoria::ui {

// Frame kinds (low byte of style) and options.
inline constexpr std::uint16_t kFrameBlock = 0x01;
inline constexpr std::uint16_t kFrameLine = 0x10;
inline constexpr std::uint16_t kFrameScroll = 0x20;
inline constexpr std::uint16_t kRuleUnderFirstRow = 0x100;
inline constexpr std::uint16_t kRuleAboveLastRow = 0x200;
inline constexpr std::uint16_t kShadowByColour = 0x400;
inline constexpr std::uint16_t kShadowByCharacters = 0x800;
inline constexpr std::uint16_t kHelpHint = 0x1000;
// The window of a screen: block frame, rules under the first row and above
// the message line, the help hint in the frame.
inline constexpr std::uint16_t kScreenWindow =
    kFrameBlock | kRuleUnderFirstRow | kRuleAboveLastRow | kHelpHint;

struct Window {
  char title[41] = {};
  std::uint16_t style = 0;
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;  // outer, absolute, inclusive
  std::int16_t frameColour = 0;
  std::int16_t bodyColour = 0;
  std::int16_t isCurrent = 0;
  std::int16_t messageColumn = 2;
  std::int16_t messageWidth = 0;

  // The screen whose front or current window this may be; a window that
  // goes away takes itself out of those references.
  TextScreen* screen = nullptr;

  Window() = default;
  Window(const Window& other);
  Window& operator=(const Window& other);
  ~Window();

  int lastInnerRow() const { return bottom - top - 1; }
};

Window createWindow(std::string_view title, std::uint16_t style, int left, int top, int right,
                    int bottom, int frameColour, int bodyColour);
void destroyWindow(TextScreen& s, Window& w);
void drawWindow(TextScreen& s, Window& w);
void drawWindowInactive(TextScreen& s, Window& w);
void selectWindow(TextScreen& s, Window& w);
void showMessage(TextScreen& s, Window& w, std::string_view text);
void clearMessage(TextScreen& s, Window& w);
void showRangeError(TextScreen& s, Window& w, int code);
void showErrorText(TextScreen& s, Window& w, std::string_view text);
void showFinished(TextScreen& s, Window& w);

// Labels: items separated by '|', six bytes each; '$' leaves a slot empty,
// a leading '-' shows the label in the empty-slot colours. Empty = no labels.
void drawMenuBar(TextScreen& s, std::string_view labels = {});
void redrawMenuBar(TextScreen& s);
void drawMenuBarAndStatus(TextScreen& s, std::string_view labels = {});
void highlightMenuKey(TextScreen& s, int n);

// The screen column of the first label cell of function key n (1-10).
int menuLabelColumn(int n);

}  // namespace dimoria::ui
