// sACN parsing and merging on arbitrary datagrams, raw and laid over a valid
// packet (so the checks beyond the header are reached too).
#include <cstring>

#include "platform/protocols/e131_merger.h"

using namespace dimoria::platform;

namespace {

void feed(SacnMerger& merger, const std::uint8_t* data, std::size_t size) {
  auto p = parseSacnPacket(data, size);
  if (!p) return;
  if (p->slotCount > 512) __builtin_trap();
  merger.accept(*p, SacnMerger::Clock::time_point{});
  std::uint8_t out[512];
  merger.levels(out, SacnMerger::Clock::time_point{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SacnMerger merger;
  feed(merger, data, size);
  if (auto d = parseSacnDiscovery(data, size);
      d && d->universes.size() > kSacnDiscoveryMaxUniverses)
    __builtin_trap();

  // Overlay: pairs of (offset, value) applied to a good packet; the first
  // byte picks a length for it.
  std::uint8_t levels[512] = {};
  auto packet = encodeSacnPacket(SacnHeader{}, levels);
  if (size < 1) return 0;
  std::size_t length = 120 + data[0] % 520;
  for (std::size_t i = 1; i + 1 < size; i += 2)
    packet[(data[i] * 5u + i) % packet.size()] = data[i + 1];
  feed(merger, packet.data(), std::min(length, packet.size()));
  return 0;
}
