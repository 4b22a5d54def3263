// The weekly timer: today's state of every timer line, the poll that finds
// the line due now and the start of a line. The functions work on the
// TimerTable and a clock reading handed in, so the whole week can be run on
// virtual time.
#pragma once

#include <cstdint>
#include <vector>

#include "data/records.h"
#include "platform/system/clock.h"

namespace dimoria::control {

using TimerTable = data::TimerEntry[data::kTimerLines];

// The timer's run-time state, kept for the whole run.
struct WeeklyTimer {
  std::int16_t timerArmed = 0;      // 1 armed ("実行中"), 0 prepared ("準備中")
  std::int16_t stateDay = -1;       // weekday the runStates were computed for
  std::int16_t dayChangeCount = 0;  // consecutive polls that saw another day
  std::int16_t lastStarted = -1;    // last line started by timer, test, re-run
  std::int16_t startingLine = -1;   // the line being started, never made due
  std::int16_t cursorLine = -1;     // line under the prepared list's cursor
};

// What starting a line does to the rest of the console.
class TimerStarts {
 public:
  virtual ~TimerStarts() = default;
  virtual void stopAllCues() = 0;
  virtual void blackoutAll() = 0;
  // Sets player `program`'s range and mode, then startRun on it.
  virtual void startProgram(int program, int topLine, int endLine, int mode) = 0;
};

// The moment a computation or a poll looks at: the weekday of the clock
// reading (0 Sunday; any other value matches no day bit) and the time of day
// to the whole second.
struct TimerNow {
  int weekday;
  std::int32_t time;
};

// Time of day in tenths, to the whole second.
std::int32_t wholeSecond(int hour, int minute, int second);
// The weekday and the time to the whole second of a clock reading.
TimerNow timerNow(const platform::ClockReading& reading);

// Sets every line's runState for `now`. `arming` is true when the timer is
// being armed or shown, false for the recomputation at a change of day.
void computeTodayStates(TimerTable& timers, TimerNow now, bool arming);

// The line to start now, or -1. Counts polls that see a new weekday; the
// fourth recomputes the day's states (and ends the exclusion of
// `startingLine`, so a line set for consecutive days starts again).
int pollTimer(WeeklyTimer& timer, TimerTable& timers, TimerNow now);

// Starts line L: solo blackout, the program's run, marks it done and
// records it as the starting and last started line. L outside 0 to 127
// does nothing.
void startTimerLine(WeeklyTimer& timer, TimerTable& timers, int line, TimerStarts& starts);

int countWaiting(const TimerTable& timers);

// Today's lines as the weekly-timer screen lists them, in table order.
// Armed: waiting lines and the last started one. Prepared: waiting and done.
std::vector<int> todaysLines(const TimerTable& timers, bool armed, int lastStarted);
// The list's line count: lines waiting or done.
int todaysLineCount(const TimerTable& timers);

// The internal-clock run screen's timer step: polls and starts a due line.
// True when a line was started.
bool pollAndStart(WeeklyTimer& timer, TimerTable& timers, TimerNow now, TimerStarts& starts);

}  // namespace dimoria::control
