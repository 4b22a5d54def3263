// dimoria-tickstat --seconds S: runs the real tick thread with the engine
// tick for S seconds and reports wake-up lateness and clock drift.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/show.h"
#include "engine/board_access.h"
#include "engine/engine.h"
#include "platform/system/tick_thread.h"
#include "platform/dmx/virtual_board.h"
#include "platform/config/config.h"
#include "platform/web/web_server.h"

using namespace dimoria;

namespace {

// Goes to stdout for --help and to stderr after an unknown argument. The ranges named here are
// checked separately in main, so a changed bound has to be changed in both places.
constexpr const char* kUsage =
    "usage: dimoria-tickstat [--seconds S] [--spin US] [--web ADDRESS:PORT]\n"
    "       dimoria-tickstat --help\n"
    "Runs the engine tick on its real thread for S seconds (default 10, 1 to\n"
    "86400) and prints whether it got real-time priority, then the wake-up\n"
    "lateness (median, p99, max), the drift of the tick count and the CPU the\n"
    "process used. --spin sets the longest spin before each deadline (0 to 400\n"
    "microseconds; the console's is the default). With --web\n"
    "the web view's server runs beside it on a loopback address, reading the\n"
    "engine's frame as the console's does, so its cost under load shows in\n"
    "the tick's figures.\n";

}  // namespace

// Returns 0 after the report, 1 when the web server or the tick thread does not start, and 2 for a
// bad argument. Main touches the lateness samples only before thread.start() and after
// thread.stop(), which is why they have no lock.
int main(int argc, char** argv) {
  long seconds = 10;
  // -1 stands for no --spin: the thread then keeps its own limit, and the report prints
  // kDefaultSpinNs instead.
  long spinUs = -1;
  std::optional<platform::Config::Web> web;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (a == "--seconds") {
      char* end = nullptr;
      if (i + 1 < argc) seconds = std::strtol(argv[++i], &end, 10);
      // end stays null when the option is the last argument, and that test comes first so that
      // *end is not read. An empty value leaves end at argv[i], "10x" leaves it at the x, and a
      // value too large for a long comes back as LONG_MAX, which the range refuses.
      if (end == nullptr || end == argv[i] || *end != '\0' || seconds < 1 || seconds > 86400) {
        std::fprintf(stderr, "dimoria-tickstat: --seconds needs a number from 1 to 86400\n");
        return 2;
      }
    } else if (a == "--spin") {
      char* end = nullptr;
      if (i + 1 < argc) spinUs = std::strtol(argv[++i], &end, 10);
      if (end == nullptr || end == argv[i] || *end != '\0' || spinUs < 0 || spinUs > 400) {
        std::fprintf(stderr, "dimoria-tickstat: --spin needs a number from 0 to 400\n");
        return 2;
      }
    } else if (a == "--web" && i + 1 < argc) {
      // The value is wrapped in a small [web] section and put through the config parser, so it
      // follows the same rules as the listen key there. Without a value, --web falls through to
      // the unknown-argument branch.
      const std::string text = std::string("[web]\nlisten = \"") + argv[++i] + "\"\n";
      const platform::ConfigResult parsed = platform::parseConfig(text, "--web");
      if (!parsed.config || !platform::isLoopbackAddress(parsed.config->web.address)) {
        std::fprintf(stderr, "dimoria-tickstat: --web needs a loopback ADDRESS:PORT%s%s\n",
                     parsed.config ? "" : ": ", parsed.config ? "" : parsed.error.c_str());
        return 2;
      }
      web = parsed.config->web;
    } else {
      std::fprintf(stderr, "dimoria-tickstat: unknown argument: %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  auto show = std::make_unique<data::Show>();
  show->store.open();
  for (int i = 0; i < data::kDmxChannels; ++i) {
    show->livePatch[i] = static_cast<std::int16_t>(i < 300 ? i : -1);
    show->limits.limit[i] = 255;
  }
  auto engine = std::make_unique<engine::Engine>(*show);
  platform::VirtualBoard board;
  engine->board = &board;
  engine::probeBoard(*engine);

  std::unique_ptr<platform::WebServer> server;
  if (web) {
    platform::WebServer::Sources sources;
    // Holds show and engine by reference, so both must outlive the server. The lengths come from
    // the WebFrame's arrays, so engine->frame and engine->mix must be at least that long.
    sources.snapshot = [&](platform::WebFrame& frame) {
      platform::GateHold hold(show->gate);
      std::memcpy(frame.dmx.data(), engine->frame, frame.dmx.size());
      std::memcpy(frame.control.data(), engine->mix, frame.control.size());
      frame.hold = engine->hold.load() != 0;
    };
    server = std::make_unique<platform::WebServer>(*web, sources);
    std::string error;
    if (!server->start(&error)) {
      std::fprintf(stderr, "dimoria-tickstat: %s\n", error.c_str());
      return 1;
    }
  }

  std::vector<std::int64_t> lateness;
  // Room for 60 samples a second and 64 more, 664 for the default 10 seconds. The observer stops
  // adding at the capacity, so push_back does not allocate while ticks are being timed.
  lateness.reserve(static_cast<std::size_t>(seconds) * 60 + 64);
  platform::TickThread thread([&] {
    engine->tick();
    engine->flushOutput();
  });
  if (spinUs >= 0) thread.setSpinLimit(spinUs * 1000);
  thread.setObserver([&](std::int64_t deadline, std::int64_t started) {
    if (lateness.size() < lateness.capacity()) lateness.push_back(started - deadline);
  });
  const std::int64_t begin = platform::monotonicNanos();
  const std::clock_t cpuBegin = std::clock();
  if (!thread.start()) {
    std::fprintf(stderr, "dimoria-tickstat: the tick thread cannot be started\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  // Drift is counted against the deadlines passed before the stop request.
  const std::int64_t elapsed = platform::monotonicNanos() - begin;
  thread.stop();
  // CPU time is summed over the threads of the process, so the web server's share is in it and the
  // figure can pass 100. Half a CPU second over 10 seconds gives 5 %.
  const double cpuPercent = 100.0 * static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC /
                            (static_cast<double>(elapsed) / 1e9);
  if (server) server->stop();

  const std::uint64_t ticks = thread.ticksRun();
  const std::int64_t expected = elapsed / platform::TickThread::kPeriodNs;
  std::sort(lateness.begin(), lateness.end());
  // Needs the sorted samples: takes the one at index q * size, cut to the last, and turns
  // nanoseconds into microseconds. With 500 samples at(0.5) reads index 250 and at(0.99) index
  // 495.
  const auto at = [&](double q) -> double {
    if (lateness.empty()) return 0.0;
    const std::size_t k = std::min(
        lateness.size() - 1, static_cast<std::size_t>(q * static_cast<double>(lateness.size())));
    return static_cast<double>(lateness[k]) / 1000.0;
  };
  std::printf(
      "realtime %s, reanchors %llu, spin limit %lld us, cpu %.2f %% of a core\n",
      thread.realtime() ? "SCHED_FIFO" : "no (normal priority)",
      static_cast<unsigned long long>(thread.reanchors()),
      static_cast<long long>(spinUs >= 0 ? spinUs : platform::TickThread::kDefaultSpinNs / 1000),
      cpuPercent);
  std::printf("ticks %llu median %.1f us p99 %.1f us max %.1f us drift %lld ticks\n",
              static_cast<unsigned long long>(ticks), at(0.5), at(0.99),
              lateness.empty() ? 0.0 : static_cast<double>(lateness.back()) / 1000.0,
              static_cast<long long>(static_cast<std::int64_t>(ticks) - expected));
  return 0;
}
