/*
 * Checks the virtual clock to the millisecond: when keys fall due, where a wake cuts a wait short,
 * and when an idle program is stopped. onTimeAdvance serves as the probe and, in the wake test,
 * also as the source of the wake.
 */
#include "platform/terminal/sim_terminal.h"

#include <gtest/gtest.h>

#include <vector>

namespace dimoria::platform {
namespace {

TEST(SimTerminal, KeysArriveOnVirtualTime) {
  SimTerminal t;
  std::uint64_t seen = 0;
  t.onTimeAdvance = [&](std::uint64_t now) { seen = now; };
  t.pushKey(0x3B00, 100);
  t.pushKey(0x011B, 50);
  EXPECT_FALSE(t.keyWaiting(5));
  EXPECT_EQ(t.nowMs(), 5u);
  EXPECT_FALSE(t.readKey(10));
  EXPECT_EQ(t.nowMs(), 15u);
  EXPECT_EQ(t.readKey(-1)->word, 0x3B00);
  EXPECT_EQ(t.nowMs(), 100u);
  // The second key is due at 150, inside the limit of 160, so the wait stops there.
  EXPECT_TRUE(t.keyWaiting(60));
  EXPECT_EQ(t.nowMs(), 150u);
  EXPECT_EQ(seen, 150u);
  EXPECT_EQ(t.readKey(0)->word, 0x011B);
  EXPECT_THROW(t.readKey(-1), SimKeysExhausted);
}

TEST(SimTerminal, AWakeUpEndsTheKeyWaitAtTheTickThatGaveIt) {
  SimTerminal t;
  std::vector<std::uint64_t> steps;
  t.onTimeAdvance = [&](std::uint64_t now) {
    steps.push_back(now);
    if (now == 60) t.wake();
  };
  EXPECT_FALSE(t.keyWaiting(150));
  EXPECT_EQ(t.nowMs(), 60u);
  EXPECT_EQ(steps, (std::vector<std::uint64_t>{20, 40, 60}));
  EXPECT_EQ(t.wokenWaits(), 1);
  // A wake-up given between waits ends the next one at once; readKey and
  // pauses are not woken.
  t.wake();
  EXPECT_FALSE(t.keyWaiting(150));
  EXPECT_EQ(t.nowMs(), 60u);
  t.wake();
  t.sleepMs(30);
  EXPECT_FALSE(t.readKey(30));
  EXPECT_EQ(t.nowMs(), 120u);
  // The wake given before the pause and the read is still pending, so this wait ends without
  // moving time.
  EXPECT_FALSE(t.keyWaiting(150));
  EXPECT_EQ(t.nowMs(), 120u);
  // No wake is left, so this one runs its full 15 ms and is the single timed-out wait.
  EXPECT_FALSE(t.keyWaiting(15));
  EXPECT_EQ(t.nowMs(), 135u);
  EXPECT_EQ(t.timedOutWaits(), 1);
}

TEST(SimTerminal, PollingWithoutKeysEndsInsteadOfHanging) {
  SimTerminal t;
  t.idleLimitMs = 1000;
  // 200 polls reach exactly 1000 ms, which is still allowed; the next one, at 1005, throws.
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i) t.keyWaiting(5);
      },
      SimKeysExhausted);
}

}  // namespace
}  // namespace dimoria::platform
