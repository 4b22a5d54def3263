// The output settings screens: the patch of the 512 DMX channels, the
// cross-fade or cut attribute of the 300 control channels and the output
// limit of each DMX channel. Each is a grid of one cell per channel; every
// change is live at once and the table's file is written when the screen
// is left.
#pragma once

#include "control/screen_services.h"

namespace dimoria::settings {

// `editPatch`: F1 makes the cursor's DMX channel output full for checking
// (live patch only), F2 ends that, F3 always full, F4 unpatched, F5 the
// through patch, F7 the whole patch released, digits a control channel.
// Leaving ends every check and writes PAT.
void editPatch(control::ScreenServices& s);

// `editChannelAttributes`: F1 cross-fade, F2 cut. Leaving writes ATR.
void editChannelAttributes(control::ScreenServices& s);

// `editOutputLimits`: F1 to F6 100 % to 50 %, F8 every limit released,
// digits a limit of 0 to 255. Leaving writes LMT.
void editOutputLimits(control::ScreenServices& s);

}  // namespace dimoria::settings
