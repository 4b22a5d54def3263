// WAV files of linear timecode made by libltc's encoder, for the tests and
// the measuring scripts (never linked into the console).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/protocols/timecode.h"

namespace dimoria::platform::testing {

// One piece of a recording: `durationMs` of code from the frame running at
// `codeMs`, or of silence.
struct LtcSegment {
  bool silence = false;
  std::uint64_t codeMs = 0;
  std::uint64_t durationMs = 0;
};

// The segments as LTC at `rate`, 48 kHz 16-bit mono, written to `path`.
bool writeLtcWav(const std::string& path, TimecodeRate rate,
                 const std::vector<LtcSegment>& segments);
// `frames` frames from `first` at its rate, optionally after `silenceMs`.
bool writeLtcWav(const std::string& path, const Timecode& first, int frames, int silenceMs = 0);

}  // namespace dimoria::platform::testing
