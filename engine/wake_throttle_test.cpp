#include "engine/wake_throttle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace dimoria::engine {
namespace {

// Feeds ticks 1, 2, ... with `changes` ('x' changed, 'u' an urgent
// change, '.' none) and returns the wake-ups as the same kind of string
// ('W' woken, '.' not).
std::string wakes(const std::string& changes, std::uint32_t period = 2) {
  WakeThrottle throttle(period);
  std::string out;
  std::uint64_t tick = 0;
  for (char c : changes) out += throttle.due(++tick, c == 'x', c == 'u') ? 'W' : '.';
  return out;
}

TEST(WakeThrottle, PacesChangesAndNeverLosesTheLast) {
  struct Case {
    const char* changes;
    const char* wakes;
    std::uint32_t period;
  } cases[] = {
      // A fade: every other tick, and the held-back last change one tick
      // later on a tick that changed nothing.
      {"xxxxxxxxxx..", "W.W.W.W.W.W.", 2},
      {"xxxxxxxxx...", "W.W.W.W.W...", 2},
      // A change after a quiet spell goes through at once.
      {"....x....x", "....W....W", 2},
      // One right behind a wake-up waits for the next tick.
      {"xx....", "W.W...", 2},
      // A show clock that changes every fifth tick is never held back.
      {"x....x....x", "W....W....W", 2},
      // Nothing changes: nothing wakes.
      {"........", "........", 2},
      // Period 1 passes every change; period 3 holds back up to two ticks.
      {"xxxx..", "WWWW..", 1},
      {"xxxxxxx...", "W..W..W...", 3},
      {"xx.....", "W..W...", 3},
      // Urgent changes go through at once and start the period again: a
      // fade under a running clock whose tenth is urgent every fifth tick.
      {"uxxxxuxxxxu", "W.W.WW.W.WW", 2},
      {"xu", "WW", 2},
      {"xuxu.", "WW.W.", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wakes(c.changes, c.period), c.wakes) << c.changes << " period " << c.period;
  }
}

TEST(WakeThrottle, PendingTellsThatATickMustStillRun) {
  WakeThrottle throttle;
  EXPECT_TRUE(throttle.due(1, true));
  EXPECT_FALSE(throttle.pending());
  EXPECT_FALSE(throttle.due(2, true));
  EXPECT_TRUE(throttle.pending());
  EXPECT_TRUE(throttle.due(3, false));
  EXPECT_FALSE(throttle.pending());
}

// Tick numbers that jump ahead (a tick that slept) or go back (a counter
// started again) never hold a change back.
TEST(WakeThrottle, JumpsInTheTickNumbersCountAsQuiet) {
  WakeThrottle throttle;
  EXPECT_TRUE(throttle.due(100, true));
  EXPECT_TRUE(throttle.due(500, true));
  EXPECT_TRUE(throttle.due(3, true));
  EXPECT_FALSE(throttle.due(4, true));
  EXPECT_TRUE(throttle.due(5, false));
}

// Over long random runs: urgent changes woken at once, other wake-ups at
// least `period` ticks after the one before, and every change followed by
// a wake-up within period - 1 ticks.
TEST(WakeThrottle, RandomRunsKeepBothPromises) {
  std::mt19937 random(7);
  for (std::uint32_t period : {2u, 3u, 5u}) {
    for (int density : {10, 50, 90}) {
      std::string changes;
      for (int i = 0; i < 2000; ++i) {
        const int r = static_cast<int>(random() % 100);
        changes += r < density / 10 ? 'u' : r < density ? 'x' : '.';
      }
      changes += std::string(period, '.');
      const std::string woken = wakes(changes, period);
      std::size_t last = std::string::npos;
      for (std::size_t t = 0; t < woken.size(); ++t) {
        if (changes[t] == 'u') {
          ASSERT_EQ(woken[t], 'W') << "the urgent change at tick " << t;
        } else if (woken[t] == 'W' && last != std::string::npos) {
          ASSERT_GE(t - last, period) << "tick " << t;
        }
        if (woken[t] == 'W') last = t;
      }
      for (std::size_t t = 0; t < changes.size(); ++t) {
        if (changes[t] == '.') continue;
        const std::size_t next = woken.find('W', t);
        ASSERT_NE(next, std::string::npos) << "the change at tick " << t << " was lost";
        ASSERT_LT(next - t, period) << "the change at tick " << t;
      }
    }
  }
}

}  // namespace
}  // namespace dimoria::engine
