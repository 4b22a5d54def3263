/*
 * Checks the terminal mirror on top of a simulated terminal: injected keys against typed ones,
 * waking a blocked read from another thread, the limit of the key queue, and the copy of the
 * screen. Each test wraps its own SimTerminal, so keys pushed into the simulator play the keyboard
 * and inject() plays the web view. Time in the simulator is virtual, which matters where a real
 * thread takes part.
 */
#include "platform/web/mirrored_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/terminal/sim_terminal.h"

namespace dimoria::platform {
namespace {

// The keyboard key is pushed first, yet the injected one is read first, because readKey empties
// the injected queue before it looks at the inner terminal. The second read has no timeout and
// finds the queue empty, so it waits through keyWaiting and then takes the key from the keyboard.
TEST(MirroredTerminal, InjectedKeysComeFirstAndTheKeyboardStillWorks) {
  SimTerminal sim;
  MirroredTerminal t(sim);
  sim.pushKey(0x3B00, 50);
  EXPECT_TRUE(t.inject({0x011B, 0, false}));
  ASSERT_TRUE(t.keyWaiting(0));
  EXPECT_EQ(t.readKey(0)->word, 0x011B);
  EXPECT_EQ(t.readKey(-1)->word, 0x3B00);
}

TEST(MirroredTerminal, AKeyFromAnotherThreadEndsAWait) {
  SimTerminal sim;
  sim.idleLimitMs = 1000u * 1000u;
  // Virtual time moves only as fast as real time lets the sender run: a
  // busy machine may start the thread late.
  sim.onTimeAdvance = [](std::uint64_t) {
    // One real millisecond for each advance gives the sender thread a chance to run before the
    // virtual wait has gone far.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  MirroredTerminal t(sim);
  // Declared after `t` and `sim`, so it is joined before they are destroyed; the lambda refers to
  // `t` by reference.
  std::jthread sender([&] { t.inject({0x1C0D, 0, false}); });
  // The key may arrive before the read starts or during the wait. The first is caught by the queue
  // check, the second by the wake-up that inject() sends.
  const auto key = t.readKey(-1);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->word, 0x1C0D);
}

// Nobody reads here, so the queue only fills: the first 64 calls are accepted and the other 36
// return false.
TEST(MirroredTerminal, TheQueueIsBounded) {
  SimTerminal sim;
  MirroredTerminal t(sim);
  int taken = 0;
  for (int i = 0; i < 100; ++i) taken += t.inject({'a', 0, false}) ? 1 : 0;
  EXPECT_EQ(taken, 64);
}

TEST(MirroredTerminal, SnapshotFollowsWhatWasPresented) {
  SimTerminal sim;
  MirroredTerminal t(sim);
  Cells cells{};
  cells[0] = {'X', 0x1F};
  Cells seen{};
  // The version is read as a starting point, so the test depends only on the difference and not on
  // the initial value.
  const std::uint64_t before = t.snapshot(seen);
  t.present(cells);
  t.present(cells);  // unchanged: no new version
  const std::uint64_t after = t.snapshot(seen);
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(seen[0].ch, 'X');
  // The cells must also reach the real terminal. cellAt counts from 1, so (1, 1) is cells[0].
  EXPECT_EQ(sim.cellAt(1, 1).ch, 'X');
}

}  // namespace
}  // namespace dimoria::platform
