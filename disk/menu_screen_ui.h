// The disk menus' dialogs on the text screen.
#pragma once

#include <functional>
#include <memory>

#include "disk/menu_ui.h"
#include "ui/pick_list.h"
#include "ui/text_screen.h"

namespace dimoria::disk {

// Holds the screen by reference, so the screen must outlive this object, whose destructor may
// still draw on it. Callers create a list, run it as often as needed and then destroy it.
class TextScreenMenuUi final : public MenuUi {
 public:
  // `showTitle` draws the title screen (the shell owns it).
  TextScreenMenuUi(ui::TextScreen& screen, std::function<void()> showTitle);
  ~TextScreenMenuUi() override;

  // Replaces a list that is still open.
  void createPickList(const std::string& title, int left, int top,
                      const std::vector<std::string>& items) override;
  int runPickList(int initial) override;
  // Does nothing when no list is open, so calling it twice is harmless.
  void destroyPickList() override;
  bool messageBox(const std::string& text1, const std::string& text2, int mode) override;
  // Writes `value` only when it returns true.
  bool inputNumber(const std::string& heading, const std::string& prompt, int width, int min,
                   int max, int& value) override;
  void saveScreen() override { s_.saveScreen(); }
  void restoreScreen() override { s_.restoreScreen(); }
  void paintDesktop() override { s_.paintDesktop(); }
  void drawMenuScreen(const std::string& menuBar, const std::string& status) override;
  bool keyWaiting() override { return s_.keyWaiting(); }
  std::uint16_t readCommandKey() override { return s_.readCommandKey(); }

 private:
  ui::TextScreen& s_;
  // May be empty; drawMenuScreen then leaves the title out.
  std::function<void()> showTitle_;
  // Null while no list is open, which is what the list methods test.
  std::unique_ptr<ui::PickList> pick_;
};

}  // namespace dimoria::disk
