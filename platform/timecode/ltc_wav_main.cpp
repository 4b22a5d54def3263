// dimoria-ltc-wav PATH RATE SEGMENT...: writes a WAV file of LTC (RATE 24,
// 25, 29.97 or 30) for the end-to-end tests and the measuring scripts. A
// SEGMENT is CODE_MS:DURATION_MS (code from the frame running at CODE_MS)
// or -:DURATION_MS (silence).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/timecode/ltc_wav.h"

using namespace dimoria::platform;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: dimoria-ltc-wav PATH RATE CODE_MS:DURATION_MS|-:DURATION_MS...\n");
    return 2;
  }
  const std::string rateText = argv[2];
  TimecodeRate rate = TimecodeRate::Fps25;
  if (rateText == "24") rate = TimecodeRate::Fps24;
  else if (rateText == "29.97") rate = TimecodeRate::Fps2997Drop;
  else if (rateText == "30") rate = TimecodeRate::Fps30;
  else if (rateText != "25") {
    std::fprintf(stderr, "dimoria-ltc-wav: RATE must be 24, 25, 29.97 or 30\n");
    return 2;
  }
  std::vector<testing::LtcSegment> segments;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto colon = arg.find(':');
    if (colon == std::string::npos || colon + 1 >= arg.size()) {
      std::fprintf(stderr, "dimoria-ltc-wav: bad segment %s\n", argv[i]);
      return 2;
    }
    testing::LtcSegment s;
    s.silence = arg.substr(0, colon) == "-";
    s.codeMs = s.silence ? 0 : std::strtoull(arg.c_str(), nullptr, 10);
    s.durationMs = std::strtoull(arg.c_str() + colon + 1, nullptr, 10);
    segments.push_back(s);
  }
  if (!testing::writeLtcWav(argv[1], rate, segments)) {
    std::fprintf(stderr, "dimoria-ltc-wav: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
