// Timecode parsing on arbitrary bytes: Art-Net OpTimeCode and the MTC
// stream reader never give a value out of range.
#include "platform/protocols/timecode.h"

using namespace dimoria::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto tc = parseArtTimeCode(data, size); tc && !isValid(*tc)) __builtin_trap();
  MtcReader reader;
  for (const MtcValue& v : reader.feed(data, size)) {
    if (!isValid(v.tc)) __builtin_trap();
    if (fromFrameNumber(frameNumber(v.tc), v.tc.rate) != v.tc) __builtin_trap();
  }
  return 0;
}
