// The web view's cost: one frame turned into its JSON event (the server
// does this at most 50 times a second, once for all clients), and one
// event written to four clients over loopback.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/web/web_frame.h"
#include "platform/web/web_server.h"

namespace dimoria::platform {
namespace {

long long cpuNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// screenToo: every cell changes as well as every level.
WebFrame busyFrame(int seed, bool screenToo = true) {
  WebFrame f;
  const int screenSeed = screenToo ? seed : 0;
  for (std::size_t i = 0; i < f.cells.size(); ++i) {
    f.cells[i] = {static_cast<std::uint8_t>(0x20 + (i * 7 + screenSeed) % 90),
                  static_cast<std::uint8_t>((i / 13 + screenSeed) & 0xFF)};
  }
  for (std::size_t i = 0; i < f.dmx.size(); ++i) f.dmx[i] = static_cast<std::uint8_t>(i + seed);
  for (std::size_t i = 0; i < f.control.size(); ++i)
    f.control[i] = static_cast<std::uint8_t>(i * 3);
  for (auto& p : f.players) p = {1, 12345, "  12.5"};
  return f;
}

void BM_WebFrameJson(benchmark::State& state) {
  const WebFrame f = busyFrame(1);
  for (auto _ : state) benchmark::DoNotOptimize(webFrameJson(f));
}
BENCHMARK(BM_WebFrameJson);

// Four clients read the stream while the frame changes at every tick: the
// process CPU time per second of streaming is the figure.
void BM_FourClientsOneSecond(benchmark::State& state) {
  for (auto _ : state) {
    Config::Web web = Config{}.web;
    web.address = "127.0.0.1";
    web.listen = "127.0.0.1:0";
    std::atomic<int> seed{0};
    const bool screenToo = state.range(0) != 0;
    WebServer server(web, {[&](WebFrame& f) { f = busyFrame(seed++, screenToo); }, {}, {}});
    std::string error;
    if (!server.start(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::atomic<bool> stop{false};
    std::atomic<long long> clientNs{0};
    std::vector<std::thread> clients;
    const auto processStart = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    for (int c = 0; c < 4; ++c) {
      clients.emplace_back([&] {
        const auto start = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        httplib::Client client("127.0.0.1", server.port());
        client.Get("/events", [&](const char*, std::size_t) { return !stop.load(); });
        clientNs += cpuNs(CLOCK_THREAD_CPUTIME_ID) - start;
      });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    server.stop();
    for (auto& t : clients) t.join();
    const auto processNs = cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    state.counters["events"] = static_cast<double>(server.counters().eventsSent.load());
    // The server's share: the process less the four reading clients, in
    // percent of one core over the second.
    state.counters["server_cpu_pct"] =
        static_cast<double>(processNs - clientNs.load()) / 1e9 * 100.0;
  }
}
// Arg 1: the whole screen changes every tick too; 0: only the levels.
BENCHMARK(BM_FourClientsOneSecond)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace
}  // namespace dimoria::platform

BENCHMARK_MAIN();
