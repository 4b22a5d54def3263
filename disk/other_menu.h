// The other menu: the disk menu (F1), the print menu (F3), the
// erase-and-initialise menu (F8) and the question that ends the program
// (F10).
#pragma once

#include <functional>

#include "disk/menu_ui.h"

namespace dimoria::disk {

struct OtherMenuActions {
  // Each entry opens its menu; an empty one leaves the key doing nothing.
  std::function<void()> diskMenu;
  std::function<void()> printMenu;
  std::function<void()> dataInitMenu;
};

// Runs until Esc or a confirmed quit; returns true when the operator
// confirmed quitting. With `optionX` the F3 label reads "ﾚﾎﾟｰﾄ".
bool runOtherMenu(MenuUi& ui, bool optionX, const OtherMenuActions& actions);

}  // namespace dimoria::disk
