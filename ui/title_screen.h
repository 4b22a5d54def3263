// The title screen: the background the main menu and the other menu draw
// behind their menu bars.
#pragma once

#include "ui/text_screen.h"

namespace dimoria::ui {

// The product notice on the title's last row.
const char* productNotice();

// Paints the desktop and the title window with the big "Dimoria", the
// "Ｋo" marker when the K switch was given, and the product notice. The
// drawing stays on the screen; the window itself is gone afterwards.
void showTitle(TextScreen& screen, bool optionK);

}  // namespace dimoria::ui
