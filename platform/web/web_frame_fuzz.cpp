// Any screen content gives JSON without raw control characters.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/web/web_frame.h"

// Takes the input as pairs of character and attribute, one pair for each cell. An odd last byte
// and pairs beyond the screen are ignored, and cells without input keep their default. A broken
// rule traps, which the fuzzer reports as a crash together with the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dimoria::platform::WebFrame frame;
  const std::size_t n = std::min(size / 2, frame.cells.size());
  for (std::size_t i = 0; i < n; ++i) frame.cells[i] = {data[2 * i], data[2 * i + 1]};
  const std::string json = dimoria::platform::webFrameJson(frame);
  for (const char c : json) {
    // The cast keeps UTF-8 bytes from counting as negative, and so as control characters, where
    // char is signed.
    if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  }
  if (json.front() != '{' || json.back() != '}') __builtin_trap();
  return 0;
}
