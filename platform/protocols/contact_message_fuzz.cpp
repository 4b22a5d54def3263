// OSC packets, contact and run messages on arbitrary datagrams, raw and laid over
// a bundle of contact messages (so the checks beyond the header are reached).
#include <vector>

#include "platform/protocols/contact_message.h"
#include "platform/protocols/osc_codec.h"
#include "platform/protocols/run_message.h"

using namespace dimoria::platform;

namespace {

// Checks each decoded message against the buffer it came from and the results against their
// ranges; a broken rule traps, which the fuzzer reports as a crash.
void feed(const std::uint8_t* data, std::size_t size) {
  forEachOscMessage(data, size, [&](const OscMessage& m) {
    if (m.arguments < data || m.arguments + m.argumentSize > data + size) __builtin_trap();
    auto c = contactMessage(m);
    if (c && (c->input < 0 || c->input > 31)) __builtin_trap();
    auto r = runMessage(m);
    // The master range is written as a negated test so that NaN, which fails both comparisons,
    // traps as well.
    if (r && (r->program < 0 || r->program > 15 || r->cueTenths < 0 || r->cueTenths > 65535 ||
              !(r->master >= 0.0f && r->master <= 1.0f))) {
      __builtin_trap();
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed(data, size);
  if (size < 1) return 0;
  std::vector<std::uint8_t> packet =
      encodeOscBundle(1, {encodeOscMessage("/dimoria/contact/5", "i", {1}),
                          encodeOscMessage("/dimoria/contact/32", "f", {0.5}),
                          encodeOscBundle(2, {encodeOscMessage("/dimoria/contact/1", "T")}),
                          encodeOscMessage("/dimoria/goto", "if", {3, 5.5}),
                          encodeOscMessage("/dimoria/master", "f", {0.5})});
  // Byte 0 is kept for the length, so the pairs start at byte 1; the modulo keeps the write inside
  // the packet.
  for (std::size_t i = 1; i + 1 < size; i += 2)
    packet[(data[i] * 7u + i) % packet.size()] = data[i + 1];
  // Twice the first byte, 0 to 510, is the length passed on, capped at the packet's own size.
  feed(packet.data(), std::min<std::size_t>(packet.size(), data[0] * 2u));
  return 0;
}
