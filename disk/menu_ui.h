// The dialogs the disk menus use, as the UI toolkit provides them: pick
// lists, message boxes, the input box, the screen save buffer, the title
// screen and the menu bar. Texts are CP932.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dimoria::disk {

class MenuUi {
 public:
  virtual ~MenuUi() = default;
  // createPickList (no owner) with a title, position and items; runPickList
  // from `initial`: the chosen index or -1; destroyPickList.
  virtual void createPickList(const std::string& title, int left, int top,
                              const std::vector<std::string>& items) = 0;
  virtual int runPickList(int initial) = 0;
  virtual void destroyPickList() = 0;
  // messageBox: mode 0 notice with key wait, 1 question (the answer), 2
  // notice left on the screen.
  virtual bool messageBox(const std::string& text1, const std::string& text2, int mode) = 0;
  // inputBox with a decimal field; the value when the entry is valid.
  virtual bool inputNumber(const std::string& heading, const std::string& prompt, int width,
                           int min, int max, int& value) = 0;
  virtual void saveScreen() = 0;
  virtual void restoreScreen() = 0;
  // The other menu's background: paintDesktop, showTitle, the menu bar and
  // the status line text at column 3 of row 23 on background 2.
  virtual void paintDesktop() = 0;
  virtual void drawMenuScreen(const std::string& menuBar, const std::string& status) = 0;
  virtual bool keyWaiting() = 0;
  virtual std::uint16_t readCommandKey() = 0;
};

}  // namespace dimoria::disk
