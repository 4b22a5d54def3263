// Ends the waits of a receiving thread at once, so the thread can wait
// without a time limit and still stop promptly: an eventfd polled beside
// the thread's own descriptor. Once raised it stays raised (every later
// wait returns at once too) until it is lowered.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>

namespace dimoria::platform {

class WakeSignal {
 public:
  using Clock = std::chrono::steady_clock;
  // Without an eventfd (the process has no descriptors left) waits given
  // the signal last at most this long, so a raise is still seen.
  static constexpr int kFallbackSliceMs = 100;

  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Any thread.
  void raise();
  void lower();
  bool raised() const;

  // The descriptor to poll for POLLIN beside one's own; -1 without one.
  int fd() const { return fd_; }
  // The poll time-out for a wait of `timeoutMs` (-1: no limit) beside
  // this signal: cut to kFallbackSliceMs when there is no eventfd.
  int pollTimeout(int timeoutMs) const;
  // Sleeps until `until` or a raise, whichever comes first.
  void waitUntil(Clock::time_point until) const;

 private:
  int fd_ = -1;
};

// The earliest of the times that are set; unset when none is.
std::optional<WakeSignal::Clock::time_point> earliest(
    std::initializer_list<std::optional<WakeSignal::Clock::time_point>> times);

// Milliseconds from `now` to `due` for a poll time-out: rounded up, so the
// wait never ends before `due` (and the loop around it never spins on 0);
// 0 once `due` has passed, -1 (no limit) when it is unset.
int waitMsUntil(std::optional<WakeSignal::Clock::time_point> due,
                WakeSignal::Clock::time_point now);

}  // namespace dimoria::platform
