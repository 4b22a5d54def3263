#include "platform/terminal/sim_terminal.h"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(t.keyWaiting(60));
  EXPECT_EQ(t.nowMs(), 150u);
  EXPECT_EQ(seen, 150u);
  EXPECT_EQ(t.readKey(0)->word, 0x011B);
  EXPECT_THROW(t.readKey(-1), SimKeysExhausted);
}

TEST(SimTerminal, PollingWithoutKeysEndsInsteadOfHanging) {
  SimTerminal t;
  t.idleLimitMs = 1000;
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i) t.keyWaiting(5);
      },
      SimKeysExhausted);
}

}  // namespace
}  // namespace dimoria::platform
