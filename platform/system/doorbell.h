// Wakes a thread that sleeps while nothing it serves changes: whoever
// changes something rings, from any thread. Ringing costs two atomic
// operations while nobody sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace dimoria::platform {

class Doorbell {
 public:
  void ring();
  // The sleeper clears the bell before it looks at what a ring announces,
  // so a ring that comes while it looks keeps it awake.
  void clear() { rung_.store(false); }
  bool rung() const { return rung_.load(); }
  // Sleeps until rung or until the CLOCK_MONOTONIC instant `deadlineNs`;
  // true when rung. One sleeper at a time.
  bool sleepUntil(std::int64_t deadlineNs);
  std::uint64_t rings() const { return rings_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> rung_{false};
  std::atomic<bool> sleeping_{false};
  std::atomic<std::uint64_t> rings_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace dimoria::platform
