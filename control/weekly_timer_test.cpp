/*
 * Checks the timer logic with hand-made clock values, without the screen. The fixture's arm()
 * computes today's states as the prepared screen does and then sets the armed flag; pollTimer or
 * pollAndStart is then fed weekday and time pairs, and RecordingStarts keeps the resulting calls
 * as text in their order. Besides the starts, the tests follow the line states, the last started
 * line and the count of polls that saw another weekday. Times are in tenths of a second, so one
 * second is a step of 10.
 */
#include "control/weekly_timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dimoria::control {
namespace {

using data::TimerEntry;

// The weekday is also the bit position in a line's days mask: Monday is 1 << 1 = 2, and 0x7F
// covers all seven days.
constexpr int kSunday = 0;
constexpr int kMonday = 1;
constexpr int kTuesday = 2;

struct RecordingStarts : TimerStarts {
  std::vector<std::string> calls;
  void stopAllCues() override { calls.push_back("stop"); }
  void blackoutAll() override { calls.push_back("blackout"); }
  // Written as program, top line, end line and mode, so a single string comparison covers all the
  // arguments.
  void startProgram(int program, int top, int end, int mode) override {
    calls.push_back("start " + std::to_string(program) + " " + std::to_string(top) + " " +
                    std::to_string(end) + " " + std::to_string(mode));
  }
};

class WeeklyTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& line : timers) {
      std::memset(&line, 0, sizeof line);
      line.days = -1;
      line.program = -1;
    }
  }
  TimerEntry& line(int i, int days, std::int32_t time, int program = 0) {
    timers[i].days = static_cast<std::int16_t>(days);
    timers[i].startTime = time;
    timers[i].program = static_cast<std::int16_t>(program);
    timers[i].topLine = 2;
    timers[i].endLine = 7;
    timers[i].mode = data::RunRepeat;
    return timers[i];
  }
  int state(int i) const { return timers[i].runState; }

  // Opens the screen and arms it as F5 does: states from the prepared pass.
  void arm(TimerNow now) {
    // The states must exist before the timer is armed, and stateDay must match them, or the polls
    // would count towards a change of day.
    computeTodayStates(timers, now, true);
    timer.stateDay = static_cast<std::int16_t>(now.weekday);
    timer.timerArmed = 1;
  }

  TimerEntry timers[data::kTimerLines];
  WeeklyTimer timer;
  RecordingStarts starts;
};

TEST_F(WeeklyTimerTest, StatesForTodayByDayTimeAndArming) {
  const TimerNow now{kMonday, wholeSecond(12, 0, 0)};
  line(0, 1 << kMonday, wholeSecond(13, 0, 0));    // later today
  line(1, 1 << kMonday, wholeSecond(12, 0, 0));    // this very second
  line(2, 1 << kMonday, wholeSecond(11, 59, 59));  // passed
  line(3, 1 << kTuesday, wholeSecond(13, 0, 0));   // not today
  line(4, 0, wholeSecond(13, 0, 0));               // in use, no day
  line(5, 0x7F, data::kNoTime);                    // no time, every day
  timers[6].runState = data::TimerDone;            // free line, stale state

  computeTodayStates(timers, now, true);
  // 1 is waiting, 4 done and 0 idle. The line due this very second still waits; one second earlier
  // is already done.
  const int arming[] = {1, 1, 4, 0, 0, 1, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(state(i), arming[i]) << "line " << i;

  computeTodayStates(timers, now, false);
  const int dayChange[] = {1, 1, 4, 0, 0, 4, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(state(i), dayChange[i]) << "line " << i;

  // A weekday the clock cannot give matches no line.
  computeTodayStates(timers, TimerNow{7, now.time}, true);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(state(i), 0) << "line " << i;
}

TEST_F(WeeklyTimerTest, ArmedBeforeTheSecondStartsAtItsFirstPoll) {
  line(0, 1 << kMonday, wholeSecond(9, 0, 0), 3);
  arm({kMonday, wholeSecond(8, 59, 58)});
  EXPECT_EQ(pollTimer(timer, timers, {kMonday, wholeSecond(8, 59, 58)}), -1);
  EXPECT_EQ(pollTimer(timer, timers, {kMonday, wholeSecond(8, 59, 59)}), -1);
  EXPECT_TRUE(pollAndStart(timer, timers, {kMonday, wholeSecond(9, 0, 0)}, starts));
  ASSERT_EQ(starts.calls.size(), 1u);
  EXPECT_EQ(starts.calls[0], "start 3 2 7 1");
  EXPECT_EQ(state(0), data::TimerDone);
  EXPECT_EQ(timer.lastStarted, 0);
  EXPECT_EQ(timer.startingLine, 0);
  // Later polls within the same second do not start it again.
  EXPECT_FALSE(pollAndStart(timer, timers, {kMonday, wholeSecond(9, 0, 0)}, starts));
  EXPECT_EQ(starts.calls.size(), 1u);
}

// Arming one second late marks the line done at once, and the loop then polls each remaining
// second of the day, from 324010 to 863990 in steps of 10.
TEST_F(WeeklyTimerTest, ArmedAfterTheSecondNeverStartsThatDay) {
  line(0, 1 << kMonday, wholeSecond(9, 0, 0));
  arm({kMonday, wholeSecond(9, 0, 1)});
  EXPECT_EQ(state(0), data::TimerDone);
  for (int s = wholeSecond(9, 0, 1); s < wholeSecond(24, 0, 0); s += 10) {
    ASSERT_FALSE(pollAndStart(timer, timers, {kMonday, s}, starts));
  }
  EXPECT_TRUE(starts.calls.empty());
}

TEST(TimerNowTest, WholeSecondOfAReading) {
  platform::ClockReading r{};
  r.weekday = 6;
  r.hour = 23;
  r.minute = 59;
  r.second = 59;
  r.tenth = 7;
  const TimerNow now = timerNow(r);
  EXPECT_EQ(now.weekday, 6);
  // 23:59:59 is 86399 s, hence 863990; the reading's 7 tenths are dropped.
  EXPECT_EQ(now.time, 863990);
}

// The line is waiting and needs no particular time, so only the unarmed timer keeps it from being
// due.
TEST_F(WeeklyTimerTest, PreparedTimerNeverPolls) {
  line(0, 1 << kMonday, data::kNoTime);
  computeTodayStates(timers, {kMonday, 0}, true);
  EXPECT_EQ(pollTimer(timer, timers, {kMonday, 0}), -1);
  EXPECT_EQ(state(0), data::TimerWaiting);
}

TEST_F(WeeklyTimerTest, LineWithoutTimeStartsAtArmingAndIsDoneAfterMidnight) {
  line(0, (1 << kMonday) | (1 << kTuesday), data::kNoTime);
  arm({kMonday, wholeSecond(15, 30, 0)});
  EXPECT_TRUE(pollAndStart(timer, timers, {kMonday, wholeSecond(15, 30, 0)}, starts));
  EXPECT_EQ(starts.calls.size(), 1u);
  // The fourth poll of Tuesday recomputes with arming 0: done, not started.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(pollAndStart(timer, timers, {kTuesday, 0}, starts));
  }
  EXPECT_EQ(timer.stateDay, kTuesday);
  EXPECT_EQ(state(0), data::TimerDone);
  EXPECT_EQ(timer.lastStarted, -1);
  EXPECT_EQ(starts.calls.size(), 1u);
}

TEST_F(WeeklyTimerTest, OtherWeekdayForUpToThreePollsIsIgnored) {
  line(0, 1 << kMonday, wholeSecond(10, 0, 0));
  line(1, 1 << kTuesday, wholeSecond(10, 0, 0));
  arm({kMonday, wholeSecond(9, 0, 0)});
  // A marker value: it survives as long as no change of day is accepted, because accepting one
  // resets it to -1.
  timer.lastStarted = 5;
  for (int i = 0; i < 3; ++i) {
    pollTimer(timer, timers, {kTuesday, wholeSecond(9, 0, 0)});
  }
  EXPECT_EQ(timer.dayChangeCount, 3);
  // One reading of the old weekday sets the count back to 0, so the three polls before it do not
  // add to the later ones.
  EXPECT_EQ(pollTimer(timer, timers, {kMonday, wholeSecond(9, 0, 0)}), -1);
  EXPECT_EQ(timer.dayChangeCount, 0);
  EXPECT_EQ(timer.stateDay, kMonday);
  EXPECT_EQ(timer.lastStarted, 5);
  EXPECT_EQ(state(0), data::TimerWaiting);
  EXPECT_EQ(state(1), data::TimerIdle);

  // Three more and then a fourth in a row: recomputed for Tuesday.
  for (int i = 0; i < 4; ++i) {
    pollTimer(timer, timers, {kTuesday, wholeSecond(9, 0, 0)});
  }
  EXPECT_EQ(timer.stateDay, kTuesday);
  EXPECT_EQ(timer.lastStarted, -1);
  EXPECT_EQ(state(0), data::TimerIdle);
  EXPECT_EQ(state(1), data::TimerWaiting);
}

TEST_F(WeeklyTimerTest, DailyLineStartsEveryDayOfAWeekWithoutLeavingTheRunScreen) {
  line(0, 0x7F, wholeSecond(20, 0, 0), 4);
  arm({kSunday, wholeSecond(8, 0, 0)});
  // The run screen stays open from the first start on, so nothing clears
  // startingLine except the change of day.
  std::vector<int> startDays;
  for (int day = 0; day < 7; ++day) {
    const int firstSecond = day == 0 ? 8 * 3600 : 0;
    // The 20 s step still visits 20:00:00, as 72000 is a multiple of 20.
    for (int s = firstSecond; s < 24 * 3600; s += 20) {
      // Several polls per visited second, as the run loop does.
      for (int k = 0; k < 5; ++k) {
        if (pollAndStart(timer, timers, {day, s * 10}, starts)) {
          startDays.push_back(day);
          EXPECT_EQ(s, 20 * 3600);
        }
      }
    }
  }
  EXPECT_EQ(startDays, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(WeeklyTimerTest, StartingLineIsNotMadeDueWhileRecorded) {
  line(0, 0x7F, data::kNoTime);
  line(1, 0x7F, data::kNoTime);
  arm({kMonday, 0});
  timer.startingLine = 0;
  EXPECT_EQ(pollTimer(timer, timers, {kMonday, 0}), 1);
  // Due stays due until it is started.
  EXPECT_EQ(pollTimer(timer, timers, {kMonday, 10}), 1);
  EXPECT_EQ(state(0), data::TimerWaiting);
}

// Solo stops the cues and blacks out even when there is no program to start, and the line still
// becomes done and last started.
TEST_F(WeeklyTimerTest, StartOfSoloLineWithoutProgram) {
  TimerEntry& solo = line(0, 0x7F, 0, -1);
  solo.flags = data::kFlagSolo;
  startTimerLine(timer, timers, 0, starts);
  EXPECT_EQ(starts.calls, (std::vector<std::string>{"stop", "blackout"}));
  EXPECT_EQ(state(0), data::TimerDone);
  EXPECT_EQ(timer.lastStarted, 0);

  TimerEntry& bad = line(1, 0x7F, 0, 16);  // a program number no player has
  (void)bad;
  startTimerLine(timer, timers, 1, starts);
  EXPECT_EQ(starts.calls.size(), 2u);
  // Line numbers 128 and -1 are ignored and leave lastStarted at 1.
  startTimerLine(timer, timers, 128, starts);
  startTimerLine(timer, timers, -1, starts);
  EXPECT_EQ(timer.lastStarted, 1);
}

TEST_F(WeeklyTimerTest, TodaysListsAndWaitingCount) {
  for (int i = 0; i < 6; ++i) line(i, 0x7F, 0);
  const std::int16_t states[] = {1, 4, 0, 1, 4, 2};
  for (int i = 0; i < 6; ++i) timers[i].runState = states[i];
  EXPECT_EQ(countWaiting(timers), 2);
  EXPECT_EQ(todaysLineCount(timers), 4);
  EXPECT_EQ(todaysLines(timers, false, 4), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(todaysLines(timers, true, 4), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(todaysLines(timers, true, -1), (std::vector<int>{0, 3}));
}

}  // namespace
}  // namespace dimoria::control
