// The console's menus as tables of keys to screens: adding a screen to a
// menu is one row here.
#pragma once

#include "control/menu.h"

namespace dimoria::shell {

control::MenuTable mainMenuEntries();
control::MenuTable otherMenuEntries();
control::MenuTable settingsMenuEntries();

}  // namespace dimoria::shell
