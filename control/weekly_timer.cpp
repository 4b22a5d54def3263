/*
 * Takes timer lines through their states for a day: computeTodayStates sets idle, waiting or done,
 * pollTimer turns a waiting line due, and startTimerLine marks it done. States must be computed
 * before the first armed poll. Start times are matched for equality, so a second that passes
 * without a poll is missed.
 */
#include "control/weekly_timer.h"

namespace dimoria::control {

using data::kNoTime;
using data::kTimerLines;
using data::TimerEntry;

// 09:30:00 gives 324000 + 18000 = 342000.
std::int32_t wholeSecond(int hour, int minute, int second) {
  return hour * 36000 + minute * 600 + second * 10;
}

TimerNow timerNow(const platform::ClockReading& reading) {
  return {reading.weekday, wholeSecond(reading.hour, reading.minute, reading.second)};
}

namespace {

bool runsOn(const TimerEntry& line, int weekday) {
  // -1 has every bit set and would otherwise match all seven weekdays.
  if (line.days == -1 || weekday < 0 || weekday > 6) return false;
  return (line.days >> weekday) & 1;
}

}  // namespace

void computeTodayStates(TimerTable& timers, TimerNow now, bool arming) {
  for (int i = 0; i < kTimerLines; ++i) {
    TimerEntry& line = timers[i];
    const std::int32_t start = line.startTime;
    if (!runsOn(line, now.weekday)) {
      line.runState = data::TimerIdle;
    } else if (arming && start == kNoTime) {
      // A line without a time waits here, and a poll then takes it whatever the clock says.
      line.runState = data::TimerWaiting;
    } else if (start < now.time) {
      // At 09:00:01 a 09:00:00 line is done; at 09:00:00 exactly it still waits.
      line.runState = data::TimerDone;
    } else {
      line.runState = data::TimerWaiting;
    }
  }
}

int pollTimer(WeeklyTimer& timer, TimerTable& timers, TimerNow now) {
  if (timer.timerArmed == 0) return -1;
  if (now.weekday != timer.stateDay) {
    ++timer.dayChangeCount;
    // Three polls in a row on another weekday change nothing, and one on the old day resets the
    // count. Until the fourth, the scan below still uses the old states.
    if (timer.dayChangeCount > 3) {
      computeTodayStates(timers, now, false);
      timer.stateDay = static_cast<std::int16_t>(now.weekday);
      timer.lastStarted = -1;
      // A new day: the line started yesterday may start again today.
      timer.startingLine = -1;
    }
  } else {
    timer.dayChangeCount = 0;
  }
  for (int i = 0; i < kTimerLines; ++i) {
    TimerEntry& line = timers[i];
    const std::int32_t start = line.startTime;
    if (line.runState == data::TimerWaiting && i != timer.startingLine &&
        (start == kNoTime || start == now.time)) {
      line.runState = data::TimerDue;
      // One line per poll: another line set for the same second needs a further poll within that
      // second.
      return i;
    }
    // A line found earlier but not yet started is handed out again.
    if (line.runState == data::TimerDue) return i;
  }
  return -1;
}

void startTimerLine(WeeklyTimer& timer, TimerTable& timers, int line, TimerStarts& starts) {
  if (line < 0 || line >= kTimerLines) return;
  TimerEntry& entry = timers[line];
  timer.startingLine = static_cast<std::int16_t>(line);
  if (entry.flags & data::kFlagSolo) {
    // Stopping and blacking out come first, so they cannot cut off the program started below.
    starts.stopAllCues();
    starts.blackoutAll();
  }
  const int program = entry.program;
  if (program >= 0 && program < data::kPrograms) {
    starts.startProgram(program, entry.topLine, entry.endLine, entry.mode);
  }
  // Also reached when the program number is out of range; left due, the line would come back on
  // later polls.
  entry.runState = data::TimerDone;
  timer.lastStarted = static_cast<std::int16_t>(line);
}

int countWaiting(const TimerTable& timers) {
  int n = 0;
  for (int i = 0; i < kTimerLines; ++i) {
    if (timers[i].runState == data::TimerWaiting) ++n;
  }
  return n;
}

std::vector<int> todaysLines(const TimerTable& timers, bool armed, int lastStarted) {
  std::vector<int> lines;
  for (int i = 0; i < kTimerLines; ++i) {
    const int state = timers[i].runState;
    const bool listed = armed ? (state == data::TimerWaiting || i == lastStarted)
                              : (state == data::TimerWaiting || state == data::TimerDone);
    if (listed) lines.push_back(i);
  }
  return lines;
}

int todaysLineCount(const TimerTable& timers) {
  int n = 0;
  for (int i = 0; i < kTimerLines; ++i) {
    const int state = timers[i].runState;
    if (state == data::TimerWaiting || state == data::TimerDone) ++n;
  }
  return n;
}

bool pollAndStart(WeeklyTimer& timer, TimerTable& timers, TimerNow now, TimerStarts& starts) {
  const int line = pollTimer(timer, timers, now);
  if (line == -1) return false;
  startTimerLine(timer, timers, line, starts);
  return true;
}

}  // namespace dimoria::control
