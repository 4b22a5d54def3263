// The other menu: the screens of its key table (disk menu F1, print menu
// F3, erase-and-initialise menu F8) and the question that ends the program
// (F10).
#pragma once

#include "control/menu.h"

namespace dimoria::disk {

// Runs until Esc or a confirmed quit, which sets `quitRequested`. With
// optionX the F3 label reads "ﾚﾎﾟｰﾄ".
void runOtherMenu(control::ScreenServices& s, control::MenuTable entries);

}  // namespace dimoria::disk
