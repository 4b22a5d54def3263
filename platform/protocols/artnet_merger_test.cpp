/*
 * Drives one merger along a single timeline, so the steps depend on their order: two sources fill
 * both places, a third is refused, then one place falls free. The time is passed in as offsets
 * from one start value, so no step has to wait.
 */
#include "platform/protocols/artnet_merger.h"

#include <gtest/gtest.h>

namespace dimoria::platform {
namespace {

using Clock = ArtnetMerger::Clock;
using namespace std::chrono_literals;

ArtDmx frame(std::uint8_t a, std::uint8_t b, std::uint16_t length = 512) {
  ArtDmx d;
  d.length = length;
  d.slots[0] = a;
  d.slots[1] = b;
  return d;
}

TEST(ArtnetMerger, TwoSourcesMergeHighestTakesPrecedenceAThirdWaitsForATimeOut) {
  ArtnetMerger m;
  const auto t = Clock::now();
  std::uint8_t out[512];
  EXPECT_FALSE(m.levels(out, t));
  ASSERT_TRUE(m.accept("10.0.0.1", frame(200, 10), t));
  ASSERT_TRUE(m.accept("10.0.0.2", frame(50, 90), t));
  ASSERT_TRUE(m.levels(out, t));
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[1], 90);
  // A new frame of one source replaces only its own levels.
  ASSERT_TRUE(m.accept("10.0.0.1", frame(0, 0, 1), t + 1s));
  ASSERT_TRUE(m.levels(out, t + 1s));
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 90);

  EXPECT_FALSE(m.accept("10.0.0.3", frame(255, 255), t + 2s)) << "a third source";
  EXPECT_EQ(m.liveSources(t + 2s), 2);
  // 10.0.0.2 goes silent; 10 s later its place is free.
  ASSERT_TRUE(m.accept("10.0.0.1", frame(1, 1), t + 9s));
  EXPECT_FALSE(m.accept("10.0.0.3", frame(255, 255), t + 10s));
  ASSERT_TRUE(m.accept("10.0.0.3", frame(255, 5), t + 10s + 1ms));
  ASSERT_TRUE(m.levels(out, t + 10s + 1ms));
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 5);
  EXPECT_FALSE(m.levels(out, t + 30s)) << "everyone silent";
}

}  // namespace
}  // namespace dimoria::platform
