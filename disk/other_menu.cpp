/*
 * Adds an F10 quit entry to the caller's key table, supplies the caption and leaves the key loop
 * to control::runMenu.
 */
#include "disk/other_menu.h"

#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace dimoria::disk {

namespace {

using platform::sjis;

// F10: the question that ends the program.
void confirmQuit(control::ScreenServices& s) {
  if (ui::messageBox(s.screen, sjis(" ***** Ｄｉｍｏｒｉａ ***** "), sjis("終了しますか ?"), 1) ==
      1) {
    // Only records the wish to quit; nothing is ended from inside the question.
    s.quitRequested = true;
  }
}

class OtherMenu : public control::MenuScreen {
 public:
  OtherMenu(control::ScreenServices& s, control::MenuTable entries) : MenuScreen(s, entries, true) {
    entries_.push_back({ui::fKey(10), " 終了", confirmQuit});
  }

 protected:
  void drawCaption() override {
    s_.screen.setBlackOn(ui::kGreen);
    s_.screen.gotoXY(3, 23);
    // Pads to 57 bytes, overwriting older text up to column 59; the caption itself takes 17 bytes
    // in CP932.
    s_.screen.print("%-57s", sjis(" その他のメニュー").c_str());
  }
};

}  // namespace

void runOtherMenu(control::ScreenServices& s, control::MenuTable entries) {
  OtherMenu menu(s, entries);
  control::runMenu(s, menu);
}

}  // namespace dimoria::disk
