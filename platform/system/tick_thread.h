// The engine tick's thread: wakes at absolute CLOCK_MONOTONIC deadlines
// every period (20 ms), real-time priority when the process may have it.
// A late wake-up runs the missed ticks at once, at most kMaxCatchUp of
// them; further behind, the deadlines are re-anchored on the present.
//
// The kernel wakes a sleeper some tens of microseconds after its deadline
// (more in a virtual machine). The thread learns that oversleep and may
// sleep until a little before each deadline and wait out the rest on the
// clock; that spin costs CPU every tick, so it is bounded by the spin limit
// (default kDefaultSpinNs; 0: the kernel alone wakes the tick, with a timer
// slack of 1 ns).
//
// With a quiet check the thread also sleeps while nothing moves: after a
// wake-up's runs it asks how many of the following ticks need no run, and
// sleeps through them on a doorbell that whoever changes something rings.
// The deadlines it sleeps through are counted, never lost: the next run is
// told how many passed, so counts kept in ticks stay on the grid.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/system/doorbell.h"

namespace dimoria::platform {

// Nanoseconds of CLOCK_MONOTONIC.
std::int64_t monotonicNanos();

class TickThread {
 public:
  using Body = std::function<void()>;
  // A body that is told whether its run is a catch-up run: false for the
  // first run after each real wake-up, true for the missed ticks run back
  // to back after it (they share that wake-up's instant).
  using WakeBody = std::function<void(bool catchUp)>;
  // Called on the tick thread before each body run with the run's deadline
  // and the time it actually started (both monotonic ns).
  using Observer = std::function<void(std::int64_t deadline, std::int64_t started)>;
  // How many of the ticks after the runs just made need no run (0: the
  // next one does).
  using QuietCheck = std::function<int()>;
  // Called on the tick thread before a run with the number of deadlines
  // slept through since the last run (never 0).
  using Skipped = std::function<void(std::uint32_t deadlines)>;

  static constexpr std::int64_t kPeriodNs = 20'000'000;
  static constexpr int kMaxCatchUp = 5;
  // The learned early wake-up never exceeds this.
  static constexpr std::int64_t kMaxLeadNs = 400'000;
  // The spin before each deadline is at most this by default: under
  // SCHED_FIFO the kernel's own wake-up is late by a few tens of
  // microseconds, and a longer spin buys little for its CPU.
  static constexpr std::int64_t kDefaultSpinNs = 0;

  explicit TickThread(Body body, std::int64_t periodNs = kPeriodNs);
  explicit TickThread(WakeBody body, std::int64_t periodNs = kPeriodNs);
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  // Set before start().
  void setObserver(Observer observer) { observer_ = std::move(observer); }
  // The longest spin before a deadline (0 to kMaxLeadNs). Set before start().
  void setSpinLimit(std::int64_t ns) { spinLimit_ = std::clamp<std::int64_t>(ns, 0, kMaxLeadNs); }
  // Lets the thread sleep through ticks that need no run; `bell` ends such
  // a sleep (the next run is then on the next deadline of the grid). Set
  // before start().
  void setQuiet(Doorbell* bell, QuietCheck quiet, Skipped skipped) {
    bell_ = bell;
    quiet_ = std::move(quiet);
    skipped_ = std::move(skipped);
  }

  // Starts the thread; the first tick is one period from now. False when
  // it is already running or cannot be started.
  bool start();
  // Returns once no body runs and none will until resume(). Never call it
  // from the body.
  void pause();
  // Ticks again from the next deadline; the paused time is not caught up.
  void resume();
  // Ends the thread; no body runs after it returns.
  void stop();

  bool running() const { return thread_.joinable(); }
  bool paused() const;
  // True when the thread got SCHED_FIFO.
  bool realtime() const { return realtime_.load(); }
  std::uint64_t ticksRun() const { return ticks_.load(); }
  std::uint64_t reanchors() const { return reanchors_.load(); }
  // Deadlines slept through without a run, in all.
  std::uint64_t ticksSkipped() const { return skippedTotal_.load(); }
  // Deadlines passed in the quiet sleep now in progress and not yet told to
  // a run (0 while awake): what a reader of a tick count adds to it.
  std::uint32_t ticksAsleep() const;
  // How long before each deadline the thread now asks to be woken (the
  // learned oversleep, within the spin limit).
  std::int64_t leadNs() const { return lead_.load(); }

 private:
  void run();
  // The quiet sleep after a wake-up's runs; moves `next` past the
  // deadlines slept through and adds them to pendingSkipped_.
  void sleepWhileQuiet(std::int64_t& next);

  WakeBody body_;
  Observer observer_;
  std::int64_t period_;
  std::int64_t spinLimit_ = kDefaultSpinNs;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stopRequested_ = false;
  bool pauseRequested_ = false;
  bool parked_ = false;
  std::atomic<bool> realtime_{false};
  std::atomic<std::uint64_t> ticks_{0};
  std::atomic<std::uint64_t> reanchors_{0};
  std::atomic<std::int64_t> lead_{0};
  Doorbell* bell_ = nullptr;
  QuietCheck quiet_;
  Skipped skipped_;
  std::uint32_t pendingSkipped_ = 0;  // tick thread only
  // The first deadline of the sleep in progress (0: awake) and how many
  // deadlines it may count at most.
  std::atomic<std::int64_t> asleepFrom_{0};
  std::atomic<std::uint32_t> asleepAtMost_{0};
  std::atomic<std::uint64_t> skippedTotal_{0};
};

// The early wake-up from recent oversleeps: the 90th percentile of the
// samples plus a margin, within 0 and TickThread::kMaxLeadNs.
class WakeLead {
 public:
  static constexpr int kSamples = 64;
  static constexpr std::int64_t kMarginNs = 20'000;

  void addOversleep(std::int64_t ns);
  std::int64_t lead() const { return lead_; }

 private:
  std::int64_t samples_[kSamples] = {};
  int count_ = 0;
  int next_ = 0;
  std::int64_t lead_ = 0;
};

}  // namespace dimoria::platform
