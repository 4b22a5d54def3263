// WAV files of linear timecode made by libltc's encoder, for the tests and
// the measuring scripts (never linked into the console).
#pragma once

#include <string>

#include "platform/protocols/timecode.h"

namespace dimoria::platform::testing {

// `frames` frames of LTC from `first` at its rate, 48 kHz 16-bit mono,
// written to `path`, optionally with `silenceMs` of silence before them.
bool writeLtcWav(const std::string& path, const Timecode& first, int frames, int silenceMs = 0);

}  // namespace dimoria::platform::testing
