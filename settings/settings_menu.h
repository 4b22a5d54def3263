// The settings menu (main menu F9): the title screen with its own menu
// bar; F1 to F5 open the screens of its key table (system settings, patch,
// channel attributes, output limits, contact-input settings).
#pragma once

#include "control/menu.h"

namespace dimoria::settings {

// `runSettingsMenu`: blacks the stage out, then runs until Esc. The menu
// itself writes no file; each screen writes its own when it is left.
void runSettingsMenu(control::ScreenServices& s, control::MenuTable entries);

}  // namespace dimoria::settings
