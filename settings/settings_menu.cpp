/*
 * Runs the settings menu on the general menu loop. It adds a blackout before the base class opens
 * the menu, and its own caption.
 */
#include "settings/settings_menu.h"

#include "platform/text/sjis.h"

namespace dimoria::settings {

namespace {

class SettingsMenu : public control::MenuScreen {
 public:
  SettingsMenu(control::ScreenServices& s, control::MenuTable entries)
      : MenuScreen(s, entries, true) {}

  void open() override {
    // The stage stays dark while the settings are open.
    s_.runner.blackoutAll();
    MenuScreen::open();
  }

 protected:
  void drawCaption() override {
    s_.screen.setTextStyle(2);
    s_.screen.gotoXY(3, 23);
    // The Shift JIS caption takes 13 bytes, so the format adds 23 blanks.
    s_.screen.print("%-36s", platform::sjis(" 設定メニュー").c_str());
  }
};

}  // namespace

void runSettingsMenu(control::ScreenServices& s, control::MenuTable entries) {
  SettingsMenu menu(s, entries);
  control::runMenu(s, menu);
}

}  // namespace dimoria::settings
