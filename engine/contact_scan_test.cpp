#include "engine/contact_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/engine.h"
#include "platform/dmx/virtual_board.h"
#include "platform/system/tick_thread.h"

namespace dimoria::engine {
namespace {

struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(*show);
  platform::VirtualContacts contacts;

  Fixture() {
    engine->contacts = &contacts;
    engine->triggersArmed = 1;
  }
  // Closes input i for `closed` ticks, then opens it for `open` ticks.
  void pulse(int i, int closed, int open) {
    contacts.set(i, true);
    for (int t = 0; t < closed; ++t) engine->tick();
    contacts.set(i, false);
    for (int t = 0; t < open; ++t) engine->tick();
  }
  int state(int i) const { return show->contacts[i].triggerState; }
};

// A contact source closed on input 0 until a monotonic instant.
struct TimedContact : platform::ContactSource {
  std::atomic<std::int64_t> closedUntil{0};
  void readContacts(std::uint8_t out[4]) override {
    out[0] = platform::monotonicNanos() < closedUntil.load() ? 1 : 0;
    out[1] = out[2] = out[3] = 0;
  }
};

// The engine on the real tick thread. A stall of 70 ms in one tick makes
// the thread run the missed ticks back to back: a 2 ms glitch starting
// then must not pass for a closure of three ticks. A closure of 100 ms
// real time still triggers.
TEST(ContactScan, CatchUpTicksDoNotCountTheSameInstantAgain) {
  using namespace std::chrono_literals;
  struct Row {
    std::int64_t closedNs;
    bool stall;
    bool triggers;
  };
  const Row rows[] = {{2'000'000, true, false}, {100'000'000, false, true}};
  for (const Row& r : rows) {
    Fixture f;
    TimedContact contact;
    f.engine->contacts = &contact;
    std::atomic<int> runs{0};
    platform::TickThread thread([&](bool catchUp) {
      const int n = runs.fetch_add(1);
      if (n == 5) {
        if (r.stall) std::this_thread::sleep_for(70ms);
        contact.closedUntil = platform::monotonicNanos() + r.closedNs;
      }
      f.engine->tick(catchUp);
    });
    ASSERT_TRUE(thread.start());
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (runs.load() < 20 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(2ms);
    }
    thread.stop();
    ASSERT_GE(runs.load(), 20);
    EXPECT_EQ(f.state(0), r.triggers ? 2 : 0) << r.closedNs;
  }
}

TEST(ContactScan, ClosureLengthDecides) {
  struct Row {
    int sensitivity;
    int closedTicks;
    bool triggers;
  };
  const Row rows[] = {{0, 2, false}, {0, 3, true}, {1, 14, false}, {1, 15, true}};
  for (const Row& r : rows) {
    Fixture f;
    f.show->settings.contactSensitivity = static_cast<std::uint8_t>(r.sensitivity);
    f.pulse(12, r.closedTicks, 20);
    EXPECT_EQ(f.state(12), r.triggers ? 2 : 0) << r.sensitivity << " " << r.closedTicks;
  }
}

TEST(ContactScan, HeldContactTriggersOnceAndRearmsAfterOpening) {
  Fixture f;
  f.contacts.set(20, true);
  for (int t = 0; t < 3000; ++t) {
    f.engine->tick();
    if (f.state(20) == 2) {
      EXPECT_EQ(t, 2);
      f.show->contacts[20].triggerState = 0;  // the foreground fires it
    }
  }
  EXPECT_EQ(f.state(20), 0);
  // Open for one tick is not enough to re-arm; two ticks are.
  f.pulse(20, 0, 1);
  f.pulse(20, 3, 0);
  EXPECT_EQ(f.state(20), 0);
  f.pulse(20, 0, 2);
  f.pulse(20, 3, 0);
  EXPECT_EQ(f.state(20), 2);
}

TEST(ContactScan, FirstEightInputsStartDisarmed) {
  Fixture f;
  f.pulse(0, 5, 0);
  f.pulse(8, 5, 0);
  EXPECT_EQ(f.state(0), 0);
  EXPECT_EQ(f.state(8), 2);
  f.pulse(0, 0, 2);
  f.pulse(0, 3, 0);
  EXPECT_EQ(f.state(0), 2);
}

TEST(ContactScan, TwoInputsInOneTick) {
  Fixture f;
  f.contacts.set(9, true);
  f.contacts.set(31, true);
  for (int t = 0; t < 3; ++t) f.engine->tick();
  EXPECT_EQ(f.state(9), 2);
  EXPECT_EQ(f.state(31), 2);
}

TEST(ContactScan, NotArmedOrSwitchKSamplesNothing) {
  Fixture f;
  f.engine->triggersArmed = 0;
  f.pulse(10, 2, 0);
  f.engine->triggersArmed = 1;
  f.pulse(10, 1, 5);  // the two earlier closed ticks are not remembered
  EXPECT_EQ(f.state(10), 0);

  Fixture k;
  k.engine->optionK = true;
  k.pulse(10, 100, 0);
  EXPECT_EQ(k.state(10), 0);
}

TEST(ContactScan, NoSourceReadsOpen) {
  Fixture f;
  f.engine->contacts = nullptr;
  for (int t = 0; t < 10; ++t) f.engine->tick();
  for (int i = 0; i < data::kContacts; ++i) EXPECT_EQ(f.state(i), 0);
}

}  // namespace
}  // namespace dimoria::engine
