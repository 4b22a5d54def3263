// The cue editor's keystroke-to-screen time: one field entry (the typed
// digit, the field editor taking Enter, the line changed, stored and drawn
// again on its own) and a full redraw of the 15 visible lines, state bars,
// header and field cursor, with the screen handed to the terminal (the
// headless one).
#include <benchmark/benchmark.h>

#include <cstring>

#include "control/screen_harness.h"
#include "cue/cue_editor.h"
#include "ui/keys.h"

namespace {

using namespace dimoria;

// A page of scene lines: every line has something to draw.
void fillProgram(control::ScreenHarness& h) {
  h.scene(0, 12, {{0, 255}});
  data::CueProgram& half0 = h.show->cueBuffer.halves[0];
  std::memset(&half0, 0, sizeof half0);
  for (int i = 0; i < 40; ++i) {
    data::CueLine& l = half0.lines[i];
    l.type = data::CueScene;
    l.startTime = 10 * i;
    l.body.scene = {50, 'N', 0, -1, -1, {0, 0}};
  }
  h.show->store.storeProgram(0);
}

void BM_FieldEntryWithOneLineRedraw(benchmark::State& state) {
  control::ScreenHarness h;
  h.ticking = false;
  fillProgram(h);
  cue::CueEditor editor(h.services);
  editor.open();
  editor.drawAll(true);
  for (int i = 0; i < 6; ++i) editor.key(ui::kKeyRight);
  editor.drawAll();
  for (auto _ : state) {
    // The cross time: "2" typed, Enter in the field editor.
    h.key(ui::kKeyEnter, 0);
    editor.key('2');
    editor.drawAll();
    h.screen.refreshScreen();
    state.PauseTiming();
    editor.key(ui::kKeyLeft);  // back onto the cross time
    editor.drawAll();
    state.ResumeTiming();
  }
  // 2 s typed: 100 ticks, or the loop measured something else.
  h.show->store.loadProgram(0, 0);
  if (h.show->cueBuffer.halves[0].lines[0].body.scene.crossTicks != 100) {
    state.SkipWithError("the typed cross time was not stored");
  }
}
BENCHMARK(BM_FieldEntryWithOneLineRedraw)->Unit(benchmark::kMicrosecond);

void BM_FullRedrawOf15Lines(benchmark::State& state) {
  control::ScreenHarness h;
  h.ticking = false;
  fillProgram(h);
  cue::CueEditor editor(h.services);
  editor.open();
  editor.drawAll(true);
  for (auto _ : state) {
    editor.drawAll(true);
    h.screen.refreshScreen();
  }
}
BENCHMARK(BM_FullRedrawOf15Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
