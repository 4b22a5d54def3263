// One scheduler pass over 16 players with full 500-line programs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "control/cue_runner.h"

namespace {

using namespace dimoria;

// Only the sixteen advance calls in the loop are timed. No tick runs there, so the clocks stand
// still and each round does the same work.
void BM_SchedulerPass(benchmark::State& state) {
  auto show = std::make_unique<data::Show>();
  show->store.open();
  for (int p = 0; p < data::kPrograms; ++p) {
    for (int i = 0; i < data::kProgramLines; ++i) {
      // Half 0 is the working buffer for each program in turn; storeProgram then files it under
      // number p before the next round overwrites it.
      data::CueLine& line = show->cueBuffer.halves[0].lines[i];
      std::memset(&line, 0, sizeof line);
      line.type = data::CueComment;
      line.startTime = 1'000'000 + i;  // far ahead: every pass tests, none fires
    }
    show->store.storeProgram(p);
  }
  auto engine = std::make_unique<engine::Engine>(*show);
  control::CueRunner runner(*engine);
  for (int p = 0; p < data::kPrograms; ++p) {
    // The range must be set before startRun, which takes the clock's starting time from the top
    // line.
    engine->players[p].topLine = 0;
    engine->players[p].endLine = 499;
    runner.startRun(p);
  }
  for (auto _ : state) {
    for (int p = 0; p < data::kPrograms; ++p) benchmark::DoNotOptimize(runner.advance(p));
  }
}
BENCHMARK(BM_SchedulerPass);

// The same pass while every player fires one line per pass.
void BM_SchedulerPassFiring(benchmark::State& state) {
  auto show = std::make_unique<data::Show>();
  show->store.open();
  for (int p = 0; p < data::kPrograms; ++p) {
    for (int i = 0; i < data::kProgramLines; ++i) {
      data::CueLine& line = show->cueBuffer.halves[0].lines[i];
      std::memset(&line, 0, sizeof line);
      line.type = data::CueScene;
      line.startTime = 0;
      line.body.scene = {10, 'N',   static_cast<std::int16_t>(i), static_cast<std::int16_t>(i + 1),
                         -1, {0, 0}};
    }
    show->store.storeProgram(p);
  }
  auto engine = std::make_unique<engine::Engine>(*show);
  control::CueRunner runner(*engine);
  int line = 0;
  for (auto _ : state) {
    // The fields are reset outside the timing, so only the firing passes count.
    state.PauseTiming();
    for (int p = 0; p < data::kPrograms; ++p) {
      engine->players[p].currentLine = static_cast<std::int16_t>(line - 1);
      engine->players[p].nextLine = static_cast<std::int16_t>(line);
      engine->players[p].endLine = static_cast<std::int16_t>(line);
    }
    line = (line + 1) % data::kProgramLines;
    state.ResumeTiming();
    for (int p = 0; p < data::kPrograms; ++p) benchmark::DoNotOptimize(runner.advance(p));
  }
}
BENCHMARK(BM_SchedulerPassFiring);

}  // namespace
