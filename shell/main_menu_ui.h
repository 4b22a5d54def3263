// The main menu on the text screen.
#pragma once

#include "shell/main_menu.h"
#include "ui/text_screen.h"

namespace dimoria::shell {

// Passes the menu's drawing and key calls on to a text screen it borrows, which must outlive it.
class TextScreenMainMenuUi final : public MainMenuUi {
 public:
  TextScreenMainMenuUi(ui::TextScreen& screen, const bool& optionK)
      : s_(screen), optionK_(optionK) {}
  void drawMainMenu() override;
  void paintDesktop() override { s_.paintDesktop(); }
  bool keyWaiting() override { return s_.keyWaiting(); }
  std::uint16_t readCommandKey() override { return s_.readCommandKey(); }

 private:
  ui::TextScreen& s_;
  // A reference, so each draw hands showTitle the option's current value.
  const bool& optionK_;
};

}  // namespace dimoria::shell
