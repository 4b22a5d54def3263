#include "shell/main_menu.h"

#include "control/run_screen.h"
#include "platform/text/sjis.h"
#include "shell/typed_words.h"
#include "ui/keys.h"
#include "ui/title_screen.h"
#include "ui/window.h"

namespace dimoria::shell {

namespace {

// Tab and F1 to F10 are the menu's own keys, with or without a screen.
bool isMenuKey(std::uint16_t key) {
  if (key == ui::kKeyTab) return true;
  for (int n = 1; n <= 10; ++n) {
    if (key == ui::fKey(n)) return true;
  }
  return false;
}

}  // namespace

void drawMainMenu(control::ScreenServices& s) {
  ui::TextScreen& sc = s.screen;
  ui::showTitle(sc, s.optionK);
  ui::drawMenuBarAndStatus(sc, platform::sjis(" ｼｰﾝ| ﾁｪｲｽ| ｷｭｰ|週ﾀｲﾏｰ|内ｸﾛｯｸ|外ｸﾛｯｸ|$週ﾀｲﾏｰ| 設定|その他"));
  sc.resetTextWindow();
  sc.setBlackOn(ui::kGreen);
  sc.gotoXY(3, 23);
  sc.print("%-27s", platform::sjis(" 編集メニュー").c_str());
  sc.gotoXY(33, 23);
  sc.print("%-27s", platform::sjis(" 実行メニュー").c_str());
}

void runMainMenu(control::ScreenServices& s, control::MenuTable entries) {
  bool redraw = true;
  TypedWords typed;
  s.contacts.setTriggersArmed(true);
  while (!s.quitRequested) {
    if (redraw) {
      drawMainMenu(s);
      redraw = false;
    }
    const int contact = control::firstTriggered(s.show, [&s] { s.screen.beepOk(); });
    if (contact >= 0) {
      s.screen.paintDesktop();
      if (control::fireContact(s.show, s.contacts, contact) == 1) {
        control::runInternalClock(s, control::kEntryStarted);
        s.contacts.setTriggersArmed(true);
      }
      redraw = true;
    }
    if (!s.screen.keyWaiting()) continue;
    s.contacts.setTriggersArmed(false);
    const std::uint16_t key = s.screen.readCommandKey();
    redraw = true;
    if (const control::MenuEntry* entry = control::findMenuEntry(entries, key)) {
      if (entry->desktopFirst) s.screen.paintDesktop();
      entry->open(s);
    } else if (key == ui::kKeyEnter) {
      switch (typed.enter()) {
        case TypedCommand::Utility:
          if (!s.config.utility.command.empty() && s.runCommand) {
            s.runCommand(s.config.utility.command, true);
          }
          break;
        case TypedCommand::Debug:
          s.debugKeys = true;
          redraw = false;
          break;
        case TypedCommand::None: redraw = false; break;
      }
    } else if (!isMenuKey(key)) {
      // Part of a word typed blind.
      typed.key(key);
      redraw = false;
    }
    s.contacts.setTriggersArmed(true);
  }
}

}  // namespace dimoria::shell
