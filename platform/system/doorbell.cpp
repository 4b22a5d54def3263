#include "platform/system/doorbell.h"

#include <chrono>

namespace dimoria::platform {

void Doorbell::ring() {
  rings_.fetch_add(1, std::memory_order_relaxed);
  // Both flags are sequentially consistent: either the sleeper sees the
  // ring before it waits, or the ringer sees the sleeper and wakes it.
  rung_.store(true);
  if (sleeping_.load()) {
    std::lock_guard lock(mutex_);
    wake_.notify_one();
  }
}

bool Doorbell::sleepUntil(std::int64_t deadlineNs) {
  // steady_clock is CLOCK_MONOTONIC, the clock of the deadline.
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadlineNs)};
  std::unique_lock lock(mutex_);
  sleeping_.store(true);
  const bool rung = wake_.wait_until(lock, deadline, [this] { return rung_.load(); });
  sleeping_.store(false);
  return rung;
}

}  // namespace dimoria::platform
