#include "settings/settings_menu.h"

#include "platform/text/sjis.h"
#include "ui/keys.h"
#include "ui/title_screen.h"
#include "ui/window.h"

namespace dimoria::settings {

using platform::sjis;

namespace {

void drawSettingsMenu(control::ScreenServices& s) {
  ui::TextScreen& sc = s.screen;
  sc.paintDesktop();
  ui::showTitle(sc, s.optionK);
  ui::drawMenuBarAndStatus(sc, sjis(" ｼｽﾃﾑ|パッチ|Ch属性|出制限|接点入"));
  sc.resetTextWindow();
  sc.setTextStyle(2);
  sc.gotoXY(3, 23);
  sc.print("%-36s", sjis(" 設定メニュー").c_str());
}

}  // namespace

void runSettingsMenu(control::ScreenServices& s, control::MenuTable entries) {
  // The stage stays dark while the settings are open.
  s.runner.blackoutAll();
  bool redraw = true;
  for (;;) {
    if (redraw) {
      drawSettingsMenu(s);
      redraw = false;
    }
    if (!s.screen.keyWaiting()) continue;
    const std::uint16_t key = s.screen.readCommandKey();
    if (key == ui::kKeyEsc) return;
    if (const control::MenuEntry* entry = control::findMenuEntry(entries, key)) {
      if (entry->desktopFirst) s.screen.paintDesktop();
      entry->open(s);
      redraw = true;
    }
  }
}

}  // namespace dimoria::settings
