#include "platform/system/tick_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace dimoria::platform {
namespace {

using namespace std::chrono_literals;

void waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
}

TEST(TickThread, TicksPausesResumesAndStops) {
  std::atomic<int> count{0};
  TickThread thread([&] { count.fetch_add(1); });
  ASSERT_TRUE(thread.start());
  EXPECT_FALSE(thread.start());
  waitFor([&] { return count.load() >= 3; });
  EXPECT_GE(count.load(), 3);

  thread.pause();
  EXPECT_TRUE(thread.paused());
  const int atPause = count.load();
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(count.load(), atPause);  // no body runs while paused

  thread.resume();
  waitFor([&] { return count.load() > atPause; });
  // The paused 150 ms (seven periods) are not caught up at resume.
  std::this_thread::sleep_for(5ms);
  EXPECT_LE(count.load(), atPause + 3);

  thread.stop();
  const int atStop = count.load();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(count.load(), atStop);
  EXPECT_EQ(thread.ticksRun(), static_cast<std::uint64_t>(atStop));
}

TEST(TickThread, CatchUpIsBoundedThenReanchors) {
  struct Run {
    std::int64_t deadline;
    std::int64_t started;
  };
  std::mutex m;
  std::vector<Run> runs;
  std::atomic<int> count{0};
  std::int64_t stallEnd = 0;
  TickThread thread([&] {
    if (count.fetch_add(1) == 2) {
      // One body that overruns by ten periods.
      std::this_thread::sleep_for(200ms);
      std::lock_guard<std::mutex> lock(m);
      stallEnd = monotonicNanos();
    }
  });
  thread.setObserver([&](std::int64_t deadline, std::int64_t started) {
    std::lock_guard<std::mutex> lock(m);
    runs.push_back({deadline, started});
  });
  ASSERT_TRUE(thread.start());
  waitFor([&] { return count.load() >= 15; });
  thread.stop();

  std::lock_guard<std::mutex> lock(m);
  ASSERT_GE(runs.size(), 15u);
  // Runs after the stall whose deadline lay before its end: the catch-up.
  int caughtUp = 0;
  for (std::size_t i = 3; i < runs.size(); ++i) {
    if (runs[i].deadline < stallEnd) ++caughtUp;
  }
  EXPECT_GE(caughtUp, 1);
  EXPECT_LE(caughtUp, TickThread::kMaxCatchUp);
  EXPECT_GE(thread.reanchors(), 1u);
  // Deadlines always advance by whole periods or jump forward.
  for (std::size_t i = 1; i < runs.size(); ++i) {
    EXPECT_GE(runs[i].deadline - runs[i - 1].deadline, TickThread::kPeriodNs);
  }
}

TEST(TickThread, OnlyTheFirstRunOfAWakeUpIsNotACatchUp) {
  std::mutex m;
  std::vector<bool> flags;
  std::atomic<int> count{0};
  TickThread thread([&](bool catchUp) {
    {
      std::lock_guard<std::mutex> lock(m);
      flags.push_back(catchUp);
    }
    // One body that overruns by three and a half periods.
    if (count.fetch_add(1) == 3) std::this_thread::sleep_for(70ms);
  });
  ASSERT_TRUE(thread.start());
  waitFor([&] { return count.load() >= 12; });
  thread.stop();
  std::lock_guard<std::mutex> lock(m);
  ASSERT_GE(flags.size(), 12u);
  for (int i = 0; i <= 3; ++i) EXPECT_FALSE(flags[static_cast<std::size_t>(i)]) << i;
  // The three deadlines missed during the stall run at once as catch-ups.
  int catchUps = 0;
  for (bool f : flags) catchUps += f ? 1 : 0;
  EXPECT_GE(catchUps, 3);
  EXPECT_LE(catchUps, TickThread::kMaxCatchUp);
  EXPECT_TRUE(flags[4]);
}

// A quiet check that asks for `quiet` deadlines without a run after each
// wake-up; the runs and the deadlines reported as slept through.
struct QuietTicks {
  Doorbell bell;
  std::atomic<int> quiet{0};
  std::atomic<int> runs{0};
  std::atomic<std::uint64_t> skipped{0};
  std::atomic<int> zeroSkips{0};
  void attach(TickThread& thread) {
    thread.setQuiet(
        &bell, [this] { return quiet.load(); },
        [this](std::uint32_t n) {
          if (n == 0) zeroSkips.fetch_add(1);
          skipped.fetch_add(n);
        });
  }
};

TEST(TickThread, QuietDeadlinesAreSleptThroughAndCountedOnTheGrid) {
  constexpr std::int64_t kPeriod = 2'000'000;  // 2 ms
  QuietTicks q;
  q.quiet = 9;  // one run in ten deadlines
  TickThread thread([&] { q.runs.fetch_add(1); }, kPeriod);
  q.attach(thread);
  const std::int64_t begin = monotonicNanos();
  ASSERT_TRUE(thread.start());
  std::this_thread::sleep_for(300ms);
  thread.stop();
  const std::int64_t deadlines = (monotonicNanos() - begin) / kPeriod;
  const auto runs = static_cast<std::int64_t>(q.runs.load());
  const auto counted = runs + static_cast<std::int64_t>(q.skipped.load());
  EXPECT_EQ(q.zeroSkips.load(), 0);
  EXPECT_LT(runs, deadlines / 3) << "the quiet deadlines ran";
  EXPECT_GT(runs, 2);
  // Every deadline is a run or a skipped one, never both; a reanchor (a
  // very late wake-up) gives some up, and the last sleep is not told yet.
  EXPECT_LE(counted, deadlines + 1);
  if (thread.reanchors() == 0) {
    EXPECT_GE(counted, deadlines - 12);
  }
  EXPECT_GE(thread.ticksSkipped(), q.skipped.load());
}

TEST(TickThread, ARingEndsTheQuietSleepAndStopAndPauseDoToo) {
  constexpr std::int64_t kPeriod = 2'000'000;
  QuietTicks q;
  TickThread thread([&] { q.runs.fetch_add(1); }, kPeriod);
  q.attach(thread);
  ASSERT_TRUE(thread.start());
  waitFor([&] { return q.runs.load() >= 2; });
  q.quiet = 5000;  // ten seconds without a run unless rung
  const int before = q.runs.load();
  waitFor([&] { return thread.ticksAsleep() >= 20; });
  EXPECT_GE(thread.ticksAsleep(), 20u) << "a reader sees the deadlines slept through";
  EXPECT_LE(q.runs.load(), before + 1);

  // A ring: the next run comes on the next deadline, and it is told how
  // many deadlines passed asleep.
  const std::uint64_t skippedBefore = q.skipped.load();
  const int atRing = q.runs.load();
  q.bell.ring();
  waitFor([&] { return q.runs.load() > atRing; }, 2000ms);
  EXPECT_GT(q.runs.load(), atRing);
  EXPECT_GE(q.skipped.load(), skippedBefore + 20);

  // Pause and stop end the sleep at once, far before its ten seconds.
  waitFor([&] { return thread.ticksAsleep() >= 5; });
  const auto t0 = std::chrono::steady_clock::now();
  thread.pause();
  EXPECT_TRUE(thread.paused());
  thread.resume();
  waitFor([&] { return thread.ticksAsleep() >= 5; });
  thread.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  EXPECT_FALSE(thread.running());
}

TEST(TickThread, StopWithoutStartAndWhilePaused) {
  TickThread idle([] {});
  idle.stop();
  idle.pause();
  std::atomic<int> count{0};
  TickThread thread([&] { count.fetch_add(1); });
  ASSERT_TRUE(thread.start());
  thread.pause();
  thread.stop();
  EXPECT_FALSE(thread.running());
}

}  // namespace
}  // namespace dimoria::platform

namespace dimoria::platform {
namespace {

TEST(TickThread, TheSpinBeforeADeadlineNeverExceedsItsLimit) {
  for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{30'000}}) {
    std::atomic<int> count{0};
    std::atomic<std::int64_t> longestLead{0};
    TickThread* self = nullptr;
    TickThread thread(
        [&] {
          count.fetch_add(1);
          if (self->leadNs() > longestLead.load()) longestLead.store(self->leadNs());
        },
        2'000'000);
    self = &thread;
    thread.setSpinLimit(limit);
    ASSERT_TRUE(thread.start());
    waitFor([&] { return count.load() >= 20; });
    thread.stop();
    EXPECT_GE(count.load(), 20) << "limit " << limit;
    // The kernel always oversleeps a little, so the learned lead is never 0:
    // only the limit keeps it there.
    EXPECT_LE(longestLead.load(), limit);
  }
}

TEST(WakeLead, FollowsTheUsualOversleepNotItsRareSpikes) {
  WakeLead lead;
  EXPECT_EQ(lead.lead(), 0);
  lead.addOversleep(100'000);
  EXPECT_EQ(lead.lead(), 120'000);  // learnt from the first wake-up
  for (int i = 0; i < 59; ++i) lead.addOversleep(100'000);
  for (int i = 0; i < 5; ++i) lead.addOversleep(5'000'000);  // a few stalls
  EXPECT_EQ(lead.lead(), 120'000);
  for (int i = 0; i < 64; ++i) lead.addOversleep(9'000'000);  // a stalled machine
  EXPECT_EQ(lead.lead(), TickThread::kMaxLeadNs);
  for (int i = 0; i < 64; ++i) lead.addOversleep(-50);  // early wake-ups count as none
  EXPECT_EQ(lead.lead(), WakeLead::kMarginNs);
}

}  // namespace
}  // namespace dimoria::platform
