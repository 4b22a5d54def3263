// The main menu: opens the screens of its key table, starts programs from
// triggered contact inputs, and takes the words typed blind ("qltv",
// "@debug").
#pragma once

#include "control/menu.h"

namespace dimoria::shell {

// Draws the title, the menu bar of the table and the two group labels on
// row 23, and runs until a screen sets `quitRequested` (the other menu's
// confirmed quit). Keys without an entry do nothing.
void runMainMenu(control::ScreenServices& s, control::MenuTable entries);

}  // namespace dimoria::shell
