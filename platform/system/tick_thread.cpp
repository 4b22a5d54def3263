#include "platform/system/tick_thread.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include "platform/system/log.h"

namespace dimoria::platform {
namespace {

timespec toTimespec(std::int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}

void sleepUntil(std::int64_t deadline) {
  const timespec ts = toTimespec(deadline);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

bool raisePriority() {
  // A timer slack of 1 ns keeps the kernel from grouping our wake-ups late.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param param{};
  const int lowest = sched_get_priority_min(SCHED_FIFO);
  const int highest = sched_get_priority_max(SCHED_FIFO);
  param.sched_priority = lowest + 40 <= highest ? lowest + 40 : highest;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace

void WakeLead::addOversleep(std::int64_t ns) {
  samples_[next_] = ns < 0 ? 0 : ns;
  next_ = (next_ + 1) % kSamples;
  if (count_ < kSamples) ++count_;
  // Re-estimated on every one of the first samples, then every eighth.
  if (count_ > 8 && next_ % 8 != 0) return;
  std::int64_t sorted[kSamples];
  std::copy(samples_, samples_ + count_, sorted);
  const int at = (count_ * 9) / 10;
  std::nth_element(sorted, sorted + at, sorted + count_);
  lead_ = std::clamp<std::int64_t>(sorted[at] + kMarginNs, 0, TickThread::kMaxLeadNs);
}

std::int64_t monotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

TickThread::TickThread(Body body, std::int64_t periodNs)
    : TickThread(WakeBody([body = std::move(body)](bool) { body(); }), periodNs) {}

TickThread::TickThread(WakeBody body, std::int64_t periodNs)
    : body_(std::move(body)), period_(periodNs > 0 ? periodNs : kPeriodNs) {}

TickThread::~TickThread() { stop(); }

bool TickThread::start() {
  if (thread_.joinable()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = false;
    pauseRequested_ = false;
    parked_ = false;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    return false;
  }
  return true;
}

void TickThread::pause() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return;
  pauseRequested_ = true;
  if (bell_ != nullptr) bell_->ring();
  cv_.wait(lock, [this] { return parked_ || stopRequested_; });
}

void TickThread::resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  pauseRequested_ = false;
  cv_.notify_all();
}

bool TickThread::paused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parked_;
}

void TickThread::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
    cv_.notify_all();
  }
  if (bell_ != nullptr) bell_->ring();
  if (thread_.joinable()) thread_.join();
}

std::uint32_t TickThread::ticksAsleep() const {
  const std::int64_t from = asleepFrom_.load();
  if (from == 0) return 0;
  const std::int64_t now = monotonicNanos();
  if (now < from) return 0;
  const auto passed = static_cast<std::uint64_t>((now - from) / period_ + 1);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(passed, asleepAtMost_.load()));
}

void TickThread::sleepWhileQuiet(std::int64_t& next) {
  if (bell_ == nullptr || !quiet_) return;
  const int quiet = quiet_();
  if (quiet <= 0) return;
  // Deadlines next .. next + (quiet - 1) periods need no run; the run after
  // them is due at `wakeAt`.
  const std::int64_t wakeAt = next + static_cast<std::int64_t>(quiet) * period_;
  asleepAtMost_.store(static_cast<std::uint32_t>(quiet));
  asleepFrom_.store(next);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopRequested_ || pauseRequested_) {
      asleepFrom_.store(0);
      return;
    }
  }
  const bool rung = bell_->sleepUntil(wakeAt);
  // Rung: every deadline passed by now was slept through, and the next run
  // is on the next deadline of the grid. Not rung: the quiet ticks passed
  // and the run at wakeAt is due.
  const std::int64_t last = rung ? monotonicNanos() : wakeAt - period_;
  if (last >= next) {
    const std::int64_t passed =
        std::min<std::int64_t>((last - next) / period_ + 1, static_cast<std::int64_t>(quiet));
    next += passed * period_;
    pendingSkipped_ += static_cast<std::uint32_t>(passed);
    skippedTotal_.fetch_add(static_cast<std::uint64_t>(passed));
  }
  if (pendingSkipped_ == 0) asleepFrom_.store(0);
}

void TickThread::run() {
  pthread_setname_np(pthread_self(), "dmr-tick");
  realtime_.store(raisePriority());
  logNotice(realtime_.load() ? "tick thread: real-time priority (SCHED_FIFO) granted"
                             : "tick thread: real-time priority not granted, normal priority");
  WakeLead wakeLead;
  std::int64_t next = monotonicNanos() + period_;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (pauseRequested_ && !stopRequested_) {
        parked_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return !pauseRequested_ || stopRequested_; });
        parked_ = false;
        // Resume on the next deadline of the old grid after now.
        const std::int64_t now = monotonicNanos();
        if (next <= now) next += ((now - next) / period_ + 1) * period_;
      }
      if (stopRequested_) return;
    }
    // Sleep until the deadline, less the learned oversleep within the spin
    // limit, then wait out that rest on the clock.
    const std::int64_t lead = std::min(wakeLead.lead(), spinLimit_);
    const std::int64_t wakeAt = next - lead;
    sleepUntil(wakeAt);
    wakeLead.addOversleep(monotonicNanos() - wakeAt);
    lead_.store(lead, std::memory_order_relaxed);
    while (lead > 0 && monotonicNanos() < next) {
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopRequested_) return;
      if (pauseRequested_) continue;
    }
    std::int64_t now = monotonicNanos();
    for (int run = 0; run < kMaxCatchUp && next <= now; ++run) {
      if (pendingSkipped_ > 0) {
        skipped_(pendingSkipped_);
        pendingSkipped_ = 0;
        asleepFrom_.store(0);
      }
      // Cleared before the run looks at anything: a ring from now on keeps
      // the thread awake for the next deadline.
      if (bell_ != nullptr) bell_->clear();
      if (observer_) observer_(next, now);
      body_(run > 0);
      ticks_.fetch_add(1);
      next += period_;
      now = monotonicNanos();
    }
    if (next <= now) {
      // Too far behind to catch up: start a fresh grid from now.
      next = now + period_;
      reanchors_.fetch_add(1);
    }
    sleepWhileQuiet(next);
  }
}

}  // namespace dimoria::platform
