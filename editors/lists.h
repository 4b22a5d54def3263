// The scene list and the chase list: pop-up lists that return the chosen
// record to the screen that opened them and remember their cursor position
// from one opening to the next.
#pragma once

#include <string>

#include "control/screen_services.h"

namespace dimoria::editors {

// The slot of the chosen scene, -1 when left without a choice. The list
// shows every used scene sorted by number, tells where the cursor's scene
// is used and deletes (F5) scenes nothing uses.
int sceneList(control::ScreenServices& s);

// The chosen chase index 0-199 (empty chases included), or -1.
int chaseList(control::ScreenServices& s);

// The usage message of a scene slot: "未使用", or "使用中" with the first
// program line and the first chase that use it (CP932).
std::string sceneUsageText(control::ScreenServices& s, int slot, bool* used = nullptr);

}  // namespace dimoria::editors
