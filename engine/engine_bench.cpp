// One fully loaded tick: 16 players cross-fading and 16 chases stepping
// every tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "platform/dmx/virtual_board.h"

namespace {

using namespace dimoria;

// No onShownChange is set, so the state comparison at the end of the tick is measured but the
// screen wake-up is not.
void BM_FullyLoadedTick(benchmark::State& state) {
  auto show = std::make_unique<data::Show>();
  show->store.open();
  for (int i = 0; i < data::kDmxChannels; ++i) {
    // The modulo gives every output a channel, so none is skipped as unpatched.
    show->livePatch[i] = static_cast<std::int16_t>(i % data::kControlChannels);
    show->limits.limit[i] = 250;
  }
  for (int s = 0; s < 50; ++s) {
    data::Level levels[data::kControlChannels];
    for (int j = 0; j < data::kControlChannels; ++j)
      levels[j] = static_cast<data::Level>(s * 7 + j);
    // The cast wraps the levels at 256, so scene 49 starts at 343 - 256 = 87 and the scenes
    // differ.
    show->store.putScene(s, nullptr, nullptr, levels);
  }
  auto engine = std::make_unique<engine::Engine>(*show);
  platform::VirtualBoard board;
  engine->board = &board;
  engine->boardPresent = 1;
  for (int p = 0; p < engine::kPlayers; ++p) {
    data::Chase& chase = show->chases[p];
    chase.stepCount = 50;
    // Each chase starts one scene further on; chase 15 begins at scene 15 and wraps to scene 0 at
    // step 35.
    for (int k = 0; k < 50; ++k) chase.steps[k] = static_cast<std::int16_t>((k + p) % 50);
    engine::Player& pl = engine->players[p];
    std::memset(pl.sceneFrom, 30, data::kControlChannels);
    std::memset(pl.sceneTarget, 220, data::kControlChannels);
    pl.fadeCurve = 'O';
    pl.chase = static_cast<std::int16_t>(p);
    pl.stepCount = 50;
    pl.stepping = 1;
    pl.stepTotal = 1;  // a new step at every tick
    pl.crossTotal = 3;
    pl.stepCurve = 'S';
    pl.chaseFadeCurve = 'A';
    pl.clockRunning = 1;
  }
  for (auto _ : state) {
    // The tick counts these down, so they are set again before each one, inside the timed loop.
    // Otherwise the fades would run out and later iterations would measure a lighter load.
    for (auto& pl : engine->players) {
      // Keep every fade in mid-course.
      pl.fadeTotal = 1000;
      pl.fadeRemaining = 500;
      pl.chaseFadeTotal = 1000;
      pl.chaseFadeRemaining = 500;
      pl.stepRemaining = 1;
    }
    engine->tick();
    benchmark::DoNotOptimize(engine->frame);
  }
}
BENCHMARK(BM_FullyLoadedTick);

}  // namespace
