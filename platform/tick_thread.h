// The engine tick's thread: wakes at absolute CLOCK_MONOTONIC deadlines
// every period (20 ms), real-time priority when the process may have it.
// A late wake-up runs the missed ticks at once, at most kMaxCatchUp of
// them; further behind, the deadlines are re-anchored on the present.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace dimoria::platform {

// Nanoseconds of CLOCK_MONOTONIC.
std::int64_t monotonicNanos();

class TickThread {
 public:
  using Body = std::function<void()>;
  // Called on the tick thread before each body run with the run's deadline
  // and the time it actually started (both monotonic ns).
  using Observer = std::function<void(std::int64_t deadline, std::int64_t started)>;

  static constexpr std::int64_t kPeriodNs = 20'000'000;
  static constexpr int kMaxCatchUp = 5;

  explicit TickThread(Body body, std::int64_t periodNs = kPeriodNs);
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  // Set before start().
  void setObserver(Observer observer) { observer_ = std::move(observer); }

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

 private:
  void run();

  Body body_;
  Observer observer_;
  std::int64_t period_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stopRequested_ = false;
  bool pauseRequested_ = false;
  bool parked_ = false;
  std::atomic<bool> realtime_{false};
  std::atomic<std::uint64_t> ticks_{0};
  std::atomic<std::uint64_t> reanchors_{0};
};

}  // namespace dimoria::platform
