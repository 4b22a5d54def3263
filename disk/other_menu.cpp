#include "disk/other_menu.h"

#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/title_screen.h"
#include "ui/window.h"

namespace dimoria::disk {

namespace {

using platform::sjis;

void drawOtherMenu(control::ScreenServices& s) {
  ui::TextScreen& sc = s.screen;
  sc.paintDesktop();
  ui::showTitle(sc, s.optionK);
  ui::drawMenuBarAndStatus(sc, s.optionX ? sjis(" ﾃﾞｨｽｸ|$ﾚﾎﾟｰﾄ|$$$$初期化|$ 終了")
                                         : sjis(" ﾃﾞｨｽｸ|$ 印刷|$$$$初期化|$ 終了"));
  sc.resetTextWindow();
  sc.setBlackOn(ui::kGreen);
  sc.gotoXY(3, 23);
  sc.print("%-57s", sjis(" その他のメニュー").c_str());
}

}  // namespace

void runOtherMenu(control::ScreenServices& s, control::MenuTable entries) {
  bool redraw = true;
  for (;;) {
    if (redraw) {
      drawOtherMenu(s);
      redraw = false;
    }
    if (!s.screen.keyWaiting()) continue;
    const std::uint16_t key = s.screen.readCommandKey();
    if (key == ui::kKeyEsc) return;
    if (key == ui::fKey(10)) {
      if (ui::messageBox(s.screen, sjis(" ***** Ｄｉｍｏｒｉａ ***** "), sjis("終了しますか ?"), 1) ==
          1) {
        s.quitRequested = true;
        return;
      }
      redraw = true;
    } else if (const control::MenuEntry* entry = control::findMenuEntry(entries, key)) {
      if (entry->desktopFirst) s.screen.paintDesktop();
      entry->open(s);
      redraw = true;
    }
  }
}

}  // namespace dimoria::disk
