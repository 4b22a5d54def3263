/*
 * Paints the main menu: title first, then the key bar, then the two group captions on row 23.
 */
#include "shell/main_menu_ui.h"

#include "platform/text/sjis.h"
#include "shell/title_screen.h"
#include "ui/window.h"

namespace dimoria::shell {

void TextScreenMainMenuUi::drawMainMenu() {
  showTitle(s_, optionK_);
  // The $$ skips F6 and F7, putting the next label on F8.
  ui::drawMenuBarAndStatus(s_, platform::sjis(" ｼｰﾝ| ﾁｪｲｽ| ｷｭｰ|週ﾀｲﾏｰ|内ｸﾛｯｸ|$$週ﾀｲﾏｰ| 設定|その他"));
  s_.resetTextWindow();
  s_.setBlackOn(ui::kGreen);
  s_.gotoXY(3, 23);
  s_.print("%-27s", platform::sjis(" 編集メニュー").c_str());
  s_.gotoXY(33, 23);
  s_.print("%-27s", platform::sjis(" 実行メニュー").c_str());
}

}  // namespace dimoria::shell
