/*
 * Follows one timer line from the table to a running player, with a real engine and cue runner
 * instead of recorded calls. A program is stored first, then startTimerLine starts it, and the
 * player's range, mode and run state are read back.
 */
#include "control/timer_starts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/timer_table.h"

namespace dimoria::control {
namespace {

data::CueLine sceneLine(std::int32_t tenths, int slot) {
  data::CueLine line;
  std::memset(&line, 0, sizeof line);
  line.type = data::CueScene;
  line.startTime = tenths;
  line.body.scene.curve = 'N';
  line.body.scene.slotA = static_cast<std::int16_t>(slot);
  line.body.scene.slotB = -1;
  line.body.scene.slotC = -1;
  return line;
}

TEST(RunnerTimerStarts, TimerLineRunsItsProgramOverItsRange) {
  auto show = std::make_unique<data::Show>();
  ASSERT_TRUE(show->store.open());
  engine::Engine engine(*show);
  CueRunner runner(engine);
  // Four lines at 0, 10, 20 and 30 tenths, so the range 1 to 2 leaves one out at each end.
  for (int i = 0; i < 4; ++i) show->cueBuffer.halves[0].lines[i] = sceneLine(i * 10, -1);
  show->store.storeProgram(6);

  TimerTable timers;
  for (auto& line : timers) data::clearTimerLine(line);
  timers[0].days = 0x7F;
  timers[0].program = 6;
  timers[0].topLine = 1;
  timers[0].endLine = 2;
  timers[0].mode = data::RunRepeat;
  WeeklyTimer timer;
  RunnerTimerStarts starts(engine, runner);
  startTimerLine(timer, timers, 0, starts);

  const std::int16_t top = engine.players[6].topLine;
  const std::int16_t end = engine.players[6].endLine;
  const std::int16_t mode = engine.players[6].mode;
  EXPECT_EQ(top, 1);
  EXPECT_EQ(end, 2);
  EXPECT_EQ(mode, data::RunRepeat);
  EXPECT_EQ(runner.advance(6), StateRun);
  // The neighbouring player must still be ready.
  EXPECT_EQ(runner.runState(5), StateReady);
}

}  // namespace
}  // namespace dimoria::control
