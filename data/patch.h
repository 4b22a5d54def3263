// The two whole-patch operations, applied to the stored and the live patch
// together. Each takes the engine gate around its write of the live patch;
// the caller must not hold it.
#pragma once

#include "data/show.h"

namespace dimoria::data {

// DMX channels 0 to 299 output control channels 0 to 299, 300 to 511 are
// unpatched.
void patchOneToOne(Show& show);
// Every DMX channel unpatched.
void patchClear(Show& show);

}  // namespace dimoria::data
