// The scene editor's keystroke-to-screen time: a level key read, the level
// changed and put on stage, the 300-cell grid, header and menu bar drawn
// and the screen handed to the terminal (the headless one).
#include <benchmark/benchmark.h>

#include "control/screen_harness.h"
#include "editors/scene_editor.h"
#include "ui/keys.h"

namespace {

using namespace dimoria;

constexpr int kKeys = 1000;

void BM_LevelKeyWithGridRedraw(benchmark::State& state) {
  control::ScreenHarness h;
  h.ticking = false;  // keys come without delay: no engine ticks in between
  h.scene(0, 1, {{0, 128}});
  for (auto _ : state) {
    for (int k = 0; k < kKeys; ++k) h.key(k % 2 ? 'D' : 'U', 0);
    h.key(ui::kKeyEsc, 0);
    editors::sceneEditor(h.services, 0);
  }
  // Time per key; the editor's entry and exit are spread over the keys.
  state.counters["per_key"] = benchmark::Counter(
      kKeys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelKeyWithGridRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
