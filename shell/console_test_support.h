// The fixture show of the console's tests: written into a directory as the
// ten data files, so the console loads it as any show.
//
// Scene 1 (slot 0) puts channels 1 to 10 at full, scene 2 (slot 1) channel
// 11 at half. Program 1: a blank line at 0 s, scene 1 cut in at 1.0 s,
// scene 2 faded in over 1 s at 3.0 s, a blank line at 600 s that keeps the
// run going. Patch one to one, limits open.
#pragma once

#include <functional>
#include <string>

#include "data/show.h"

namespace dimoria::shell {

// `edit` may change the show before the files are written. False when a
// file could not be written.
bool writeFixtureShow(const std::string& directory,
                      const std::function<void(data::Show&)>& edit = {});

}  // namespace dimoria::shell
