// ArtDmx parsing on arbitrary datagrams, raw and laid over a valid packet.
#include <algorithm>

#include "platform/protocols/artnet_codec.h"

using namespace dimoria::platform;

// Feeds the input to the parsers as it is, then as edits to a valid ArtDmx packet so that the
// checks behind the identifier are reached too, and traps when an accepted packet breaks its
// length bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (isArtPoll(data, size) && size < kArtPollMinSize) __builtin_trap();
  auto d = parseArtDmx(data, size);
  if (d && (d->length < 1 || d->length > 512)) __builtin_trap();

  if (size < 1) return 0;
  std::uint8_t levels[512] = {};
  auto packet = encodeArtDmx(0, 1, levels);
  // Ranges from 0 to 765 before the cap at 530.
  std::size_t length = std::min<std::size_t>(data[0] * 3u, packet.size());
  // Byte pairs are offset and value; offsets run from 0 to 31, the header and the first 14 slots.
  for (std::size_t i = 1; i + 1 < size; i += 2) packet[data[i] % 32] = data[i + 1];
  auto o = parseArtDmx(packet.data(), length);
  if (o && length < kArtDmxHeaderSize + o->length) __builtin_trap();
  return 0;
}
