// The erase-and-initialise menu (other menu F8): all data, all cue
// programs, or one chosen cue program, each after its questions.
#pragma once

#include "control/screen_services.h"

namespace dimoria::disk {

void runDataInitMenu(control::ScreenServices& s);

}  // namespace dimoria::disk
