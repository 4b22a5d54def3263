#include "data/patch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace dimoria::data {
namespace {

TEST(Patch, OneToOneAndClearSetBothCopies) {
  auto show = std::make_unique<Show>();
  for (auto& b : show->patch.reserved) b = 0xAB;
  patchOneToOne(*show);
  for (int i = 0; i < kDmxChannels; ++i) {
    const int expected = i < 300 ? i : -1;
    ASSERT_EQ(std::int16_t{show->patch.patch[i]}, expected) << i;
    ASSERT_EQ(show->livePatch[i], expected) << i;
  }
  patchClear(*show);
  for (int i = 0; i < kDmxChannels; ++i) {
    ASSERT_EQ(std::int16_t{show->patch.patch[i]}, -1) << i;
    ASSERT_EQ(show->livePatch[i], -1) << i;
  }
  for (auto b : show->patch.reserved) EXPECT_EQ(b, 0xAB);  // reserved bytes untouched
}

// The engine tick reads the live patch while holding the gate; the patch
// operations must take it around their writes.
TEST(Patch, WritesTheLivePatchUnderTheGate) {
  auto show = std::make_unique<Show>();
  std::atomic<bool> stop{false};
  std::thread tick([&] {
    long sum = 0;
    while (!stop.load()) {
      platform::GateHold hold(show->gate);
      for (auto v : show->livePatch) sum += v;
    }
    volatile long sink = sum;  // keeps the reads
    (void)sink;
  });
  for (int k = 0; k < 200; ++k) {
    patchOneToOne(*show);
    patchClear(*show);
  }
  stop.store(true);
  tick.join();
  EXPECT_EQ(show->livePatch[0], -1);
}

}  // namespace
}  // namespace dimoria::data
