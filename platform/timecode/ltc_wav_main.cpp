// dimoria-ltc-wav PATH HH:MM:SS:FF RATE FRAMES [SILENCE_MS]: writes a WAV
// file of LTC (RATE 24, 25, 29.97 or 30) for the end-to-end tests.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/timecode/ltc_wav.h"

using namespace dimoria::platform;

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: dimoria-ltc-wav PATH HH:MM:SS:FF RATE FRAMES [SILENCE_MS]\n");
    return 2;
  }
  const std::string rateText = argv[3];
  TimecodeRate rate = TimecodeRate::Fps25;
  if (rateText == "24") rate = TimecodeRate::Fps24;
  else if (rateText == "29.97") rate = TimecodeRate::Fps2997Drop;
  else if (rateText == "30") rate = TimecodeRate::Fps30;
  else if (rateText != "25") {
    std::fprintf(stderr, "dimoria-ltc-wav: RATE must be 24, 25, 29.97 or 30\n");
    return 2;
  }
  const auto first = parseTimecode(argv[2], rate);
  const int frames = std::atoi(argv[4]);
  if (!first || frames < 1) {
    std::fprintf(stderr, "dimoria-ltc-wav: bad timecode or frame count\n");
    return 2;
  }
  if (!testing::writeLtcWav(argv[1], *first, frames, argc > 5 ? std::atoi(argv[5]) : 0)) {
    std::fprintf(stderr, "dimoria-ltc-wav: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
