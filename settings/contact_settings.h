// The contact-input settings screen: which cue program each of the 32
// contact inputs starts, over which cue range, once or repeated, and
// whether it blacks out first.
#pragma once

#include "control/screen_services.h"

namespace dimoria::settings {

// `editContactInputs`: runs the screen until Esc; leaving writes DIN.
void editContactInputs(control::ScreenServices& s);

}  // namespace dimoria::settings
