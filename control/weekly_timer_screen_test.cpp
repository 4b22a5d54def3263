/*
 * Drives the whole screen loop on virtual time, with no display or real clock. FakeScreen advances
 * its clock on each reading and releases scripted keys and contacts once their time has come,
 * while CountingStarts records what was started. A test fills timer lines, sets the clock and the
 * keys, calls run() and then checks the traces. Each script has to end in an accepted Esc, since
 * nothing else ends the loop.
 */
#include "control/weekly_timer_screen.h"
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace dimoria::control {
namespace {

using data::TimerEntry;

constexpr int kMonday = 1;

constexpr long long kDayMs = 86400LL * 1000;
// Milliseconds since midnight of day 0, so at(1, 8, 59, 50) is 86400000 + 32390 * 1000 =
// 118790000.
long long at(int day, int h, int m, int s) {
  return day * kDayMs + ((h * 60LL + m) * 60 + s) * 1000;
}

struct CountingStarts : TimerStarts {
  std::vector<int> programs;
  int blackouts = 0;
  void stopAllCues() override {}
  void blackoutAll() override { ++blackouts; }
  void startProgram(int program, int, int, int) override { programs.push_back(program); }
};

// Virtual time: every clock reading advances the clock by `stepMs`.
struct FakeScreen : TimerScreenHooks {
  long long ms = 0;
  long long stepMs = 250;
  // Due once the clock has reached atMs; 0 means at once. Only the front key is examined, so a
  // later key at the front holds back those behind it.
  struct Key {
    long long atMs;
    std::uint16_t key;
  };
  std::deque<Key> keys;
  bool yes = true;
  int questions = 0;
  int beeps = 0;
  int contactsToFire = 0;
  long long contactAtMs = -1;
  bool triggersArmed = false;
  std::vector<bool> menuBars;
  std::vector<long long> runScreenAt;
  // Stands in for the time spent in the run screen: a test can poll the timer here, check state or
  // queue more keys before control returns to the loop.
  std::function<void()> insideRunScreen;
  int passes = 0;

  // Drops the part below a second and gives the time in tenths: 09:00:00.750 reads as 32400 * 10 =
  // 324000. Day 7 wraps to weekday 0.
  TimerNow now() const {
    const long long s = ms / 1000;
    return {static_cast<int>((s / 86400) % 7),
            static_cast<std::int32_t>((s % 86400) * 10)};
  }
  TimerNow readClock() override {
    // The clock moves before it is read, so the first reading is already one step past the time a
    // test sets.
    ms += stepMs;
    return now();
  }
  void showMenuBar(bool armed) override { menuBars.push_back(armed); }
  void draw(const WeeklyTimer&, TimerNow, bool) override { ++passes; }
  bool keyWaiting() override { return !keys.empty() && keys.front().atMs <= ms; }
  std::uint16_t readCommandKey() override {
    const std::uint16_t key = keys.front().key;
    keys.pop_front();
    return key;
  }
  WeeklyTimer* timer = nullptr;
  // Down puts the list cursor on line 0, as drawing the list would.
  bool listKey(std::uint16_t key) override {
    if (key != 0x5000) return false;
    if (timer) timer->cursorLine = 0;
    return true;
  }
  bool confirmTest() override { return ++questions, yes; }
  bool confirmBlackout() override { return ++questions, yes; }
  bool confirmFinish() override { return ++questions, yes; }
  void beepOk() override { ++beeps; }
  void setTriggersArmed(bool armed) override { triggersArmed = armed; }
  bool fireTriggeredContact() override {
    if (contactAtMs < 0 || ms < contactAtMs || contactsToFire == 0) return false;
    --contactsToFire;
    return true;
  }
  void runInternalClock() override {
    runScreenAt.push_back(ms);
    if (insideRunScreen) insideRunScreen();
  }
};

class WeeklyTimerScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& line : timers) {
      std::memset(&line, 0, sizeof line);
      // A days value of -1 makes the line free; 0 would be a line in use that matches no weekday.
      line.days = -1;
      line.program = -1;
    }
  }
  void line(int i, int days, std::int32_t time, int program) {
    timers[i].days = static_cast<std::int16_t>(days);
    timers[i].startTime = time;
    timers[i].program = static_cast<std::int16_t>(program);
  }
  void run(bool atStartUp) { runWeeklyTimerLoop(timer, timers, starts, screen, atStartUp); }

  TimerEntry timers[data::kTimerLines];
  WeeklyTimer timer;
  CountingStarts starts;
  FakeScreen screen;
};

// The 250 ms steps from 08:59:50 land exactly on 09:00:00.000, which is why the hand-over time can
// be compared for equality. The three menu bars belong to the prepared cycle, the cycle armed by
// F5 and the one after the run screen.
TEST_F(WeeklyTimerScreenTest, ArmedBeforeNineStartsAtNineAndHandsOver) {
  line(0, 1 << kMonday, wholeSecond(9, 0, 0), 5);
  screen.ms = at(kMonday, 8, 59, 50);
  screen.keys = {{at(kMonday, 8, 59, 58), ui::fKey(5)}, {at(kMonday, 9, 0, 30), ui::kKeyEsc}};
  run(false);
  EXPECT_EQ(screen.menuBars, (std::vector<bool>{false, true, true}));
  ASSERT_EQ(screen.runScreenAt.size(), 1u);
  // The first pass that reads 09:00:00.
  EXPECT_EQ(screen.runScreenAt[0], at(kMonday, 9, 0, 0));
  EXPECT_EQ(starts.programs, (std::vector<int>{5}));
  EXPECT_EQ(timer.timerArmed, 0);
  EXPECT_EQ(timer.startingLine, -1);
  EXPECT_FALSE(screen.triggersArmed);
}

TEST_F(WeeklyTimerScreenTest, AutostartAfterTheSecondNeverStartsThatDay) {
  line(0, 1 << kMonday, wholeSecond(9, 0, 0), 5);
  screen.ms = at(kMonday, 9, 0, 0);  // the first reading gives 09:00:01
  screen.stepMs = 1000;
  screen.keys = {{at(kMonday, 23, 59, 0), ui::kKeyEsc}};
  run(true);
  EXPECT_EQ(screen.menuBars.front(), true);
  EXPECT_TRUE(screen.runScreenAt.empty());
  EXPECT_TRUE(starts.programs.empty());
}

TEST_F(WeeklyTimerScreenTest, DailyLineRunsAllWeekInsideTheRunScreen) {
  line(0, 0x7F, wholeSecond(20, 0, 0), 2);
  screen.ms = at(0, 8, 0, 0);
  screen.stepMs = 10000;
  // The run screen stays open to the end of the week, polling the timer.
  screen.insideRunScreen = [&] {
    // Stops one step short of day 7, so the weekday does not wrap inside the run screen. The 10 s
    // steps from 08:00:00 meet 20:00:00 on each day: one start comes from the screen loop and six
    // from pollAndStart here.
    while (screen.ms < at(7, 0, 0, 0) - screen.stepMs) {
      pollAndStart(timer, timers, screen.readClock(), starts);
    }
    screen.keys.push_back({0, ui::kKeyEsc});
  };
  run(true);
  ASSERT_EQ(screen.runScreenAt.size(), 1u);
  EXPECT_EQ(screen.runScreenAt[0], at(0, 20, 0, 0));
  EXPECT_EQ(starts.programs.size(), 7u);
}

TEST_F(WeeklyTimerScreenTest, PreparedKeys) {
  line(0, 0x7F, wholeSecond(23, 0, 0), 1);
  screen.ms = at(kMonday, 10, 0, 0);
  screen.timer = &timer;
  // F7 with no line under the cursor asks nothing; F10 asks and blacks out;
  // Down puts the cursor on line 0; F7 then asks and tests it.
  screen.keys = {{0, ui::fKey(7)}, {0, ui::fKey(10)}, {0, 0x5000}, {0, ui::fKey(7)}, {0, ui::kKeyEsc}};
  // The line is already recorded as started when the run screen opens.
  screen.insideRunScreen = [&] { EXPECT_EQ(timer.lastStarted, 0); };
  run(false);
  // The two questions come from F10 and the second F7; Esc asks nothing while the timer is not
  // armed.
  EXPECT_EQ(screen.questions, 2);
  EXPECT_EQ(starts.blackouts, 1);
  EXPECT_EQ(starts.programs, (std::vector<int>{1}));
  EXPECT_EQ(screen.runScreenAt.size(), 1u);
  EXPECT_EQ(timer.timerArmed, 0);
  // Leaving recomputes: the tested line waits again for 23:00.
  EXPECT_EQ(timers[0].runState + 0, data::TimerWaiting);
}

TEST_F(WeeklyTimerScreenTest, ArmedKeysReRunAndFinish) {
  line(0, 0x7F, data::kNoTime, 3);
  screen.ms = at(kMonday, 10, 0, 0);
  screen.yes = false;
  // Started at arming; F10 and Esc refused; F5 re-runs it.
  screen.keys = {{0, ui::fKey(10)}, {0, ui::kKeyEsc}, {0, ui::fKey(5)}};
  // The first opening is the start at arming, the second the F5 re-run. Only then do the answers
  // turn to yes, so the Esc queued here is the third question and ends the loop.
  screen.insideRunScreen = [&] {
    if (screen.runScreenAt.size() == 2) {
      screen.yes = true;
      screen.keys.push_back({0, ui::kKeyEsc});
    }
  };
  run(true);
  EXPECT_EQ(starts.programs, (std::vector<int>{3, 3}));
  EXPECT_EQ(starts.blackouts, 0);
  EXPECT_EQ(screen.questions, 3);
  EXPECT_EQ(timer.timerArmed, 0);
}

TEST_F(WeeklyTimerScreenTest, ReRunWithNothingStartedDoesNothing) {
  screen.ms = at(kMonday, 10, 0, 0);
  screen.keys = {{0, ui::fKey(5)}, {0, ui::kKeyEsc}};
  // Entering the loop sets lastStarted to -1 and all lines are free, so F5 finds nothing to re-run
  // and does not beep.
  run(true);
  EXPECT_TRUE(screen.runScreenAt.empty());
  EXPECT_EQ(screen.beeps, 0);
}

TEST_F(WeeklyTimerScreenTest, ContactStartOpensTheRunScreen) {
  screen.ms = at(kMonday, 10, 0, 0);
  screen.contactAtMs = at(kMonday, 10, 0, 5);
  screen.contactsToFire = 1;
  screen.keys = {{at(kMonday, 10, 0, 10), ui::kKeyEsc}};
  run(false);
  ASSERT_EQ(screen.runScreenAt.size(), 1u);
  EXPECT_EQ(screen.runScreenAt[0], at(kMonday, 10, 0, 5));
  // A contact start begins a new cycle without arming the timer, so both menu bars are the
  // prepared one.
  EXPECT_EQ(screen.menuBars, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace dimoria::control
