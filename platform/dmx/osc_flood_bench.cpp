// A flood of OSC bundles stamped a day ahead on the contact port, over
// loopback: what each bundle costs the contact thread, and that nothing
// piles up (the process's resident memory before and after the flood).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/dmx/osc_contacts.h"
#include "platform/dmx/udp_socket.h"
#include "platform/protocols/contact_message.h"
#include "platform/protocols/osc_codec.h"

namespace {

using namespace dimoria::platform;

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

std::vector<std::uint8_t> dayAheadBundle() {
  const std::uint64_t dayAhead = (std::uint64_t{0xE0000000} + 86400) << 32;
  return encodeOscBundle(dayAhead, {encodeOscMessage("/dimoria/contact/5", "i", {1}),
                                    encodeOscMessage("/dimoria/contact/5", "i", {0})});
}

// Decoding alone: the CPU one bundle costs.
void BM_DecodeDayAheadBundle(benchmark::State& state) {
  const auto bundle = dayAheadBundle();
  int taken = 0;
  for (auto _ : state) {
    forEachOscMessage(bundle.data(), bundle.size(), [&](const OscMessage& m) {
      if (contactMessage(m)) ++taken;
    });
    benchmark::DoNotOptimize(taken);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeDayAheadBundle);

// The whole path: datagrams through the socket to the contact bits.
void BM_FloodTheContactPort(benchmark::State& state) {
  OscContacts contacts(OscContactOptions{0, "127.0.0.1", {}});
  if (!contacts.open()) {
    state.SkipWithError(contacts.error().c_str());
    return;
  }
  UdpSender sender;
  sender.open({*udpEndpoint("127.0.0.1", static_cast<std::uint16_t>(contacts.port()))});
  const auto bundle = dayAheadBundle();
  const long before = residentKiB();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    if (sender.sendToAll(bundle.data(), bundle.size()) == 1) ++sent;
  }
  // Let the thread drain what the socket still holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long after = residentKiB();
  state.counters["bundles_sent"] = static_cast<double>(sent);
  state.counters["messages_taken"] = static_cast<double>(contacts.messagesTaken());
  state.counters["rss_growth_KiB"] = static_cast<double>(after - before);
  state.SetItemsProcessed(state.iterations());
  contacts.close();
}
BENCHMARK(BM_FloodTheContactPort)->Iterations(2000000)->Unit(benchmark::kMillisecond);

}  // namespace
