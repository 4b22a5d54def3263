// The disk menu of the other menu (F1): save, load and selective load of
// data sets, and the floppy format. The engine tick is paused from the
// menu's first drawing to its end; the DMX transports keep sending the
// last frame meanwhile.
#pragma once

#include "control/screen_services.h"

namespace dimoria::disk {

void runDiskMenu(control::ScreenServices& s);

// Runs the configured `floppy.format` command on the cleared terminal:
// exit code 0 gives the OK beep, anything else (also a command that cannot
// be started or none configured) the "ERROR!" box.
void formatFloppy(control::ScreenServices& s);

}  // namespace dimoria::disk
