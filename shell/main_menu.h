// The main menu: opens the screens of its key table, starts programs from
// triggered contact inputs, and takes the words typed blind ("qltv",
// "@debug").
#pragma once

#include "control/screen_services.h"

namespace dimoria::shell {

// The title, the menu bar " ｼｰﾝ| ﾁｪｲｽ| ｷｭｰ|週ﾀｲﾏｰ|内ｸﾛｯｸ|外ｸﾛｯｸ|$週ﾀｲﾏｰ| 設定|その他"
// and the two group labels on row 23.
void drawMainMenu(control::ScreenServices& s);

// Runs until a screen sets `quitRequested` (the other menu's confirmed
// quit). Keys without an entry do nothing.
void runMainMenu(control::ScreenServices& s, control::MenuTable entries);

}  // namespace dimoria::shell
