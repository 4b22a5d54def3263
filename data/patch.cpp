/*
 * Rewrites the stored and the live patch in one loop under a single gate hold, so a tick that
 * holds the gate never meets a half-written patch.
 */
#include "data/patch.h"

namespace dimoria::data {
namespace {

std::int16_t oneToOne(int channel) {
  // Channel 299 maps to itself, 300 is the first to get kPatchNone.
  return channel < kControlChannels ? static_cast<std::int16_t>(channel) : kPatchNone;
}

}  // namespace

void patchOneToOne(Show& show) {
  platform::GateHold hold(show.gate);
  for (int i = 0; i < kDmxChannels; ++i) {
    show.patch.patch[i] = oneToOne(i);
    show.livePatch[i] = oneToOne(i);
  }
}

void patchClear(Show& show) {
  platform::GateHold hold(show.gate);
  for (int i = 0; i < kDmxChannels; ++i) {
    show.patch.patch[i] = kPatchNone;
    show.livePatch[i] = kPatchNone;
  }
}

}  // namespace dimoria::data
