#include "platform/dmx/wake_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace dimoria::platform {

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeSignal::raise() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // Fails only when the counter is near its end, and then it is raised.
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void WakeSignal::lower() {
  if (fd_ < 0) return;
  std::uint64_t value = 0;
  while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

bool WakeSignal::raised() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

int WakeSignal::pollTimeout(int timeoutMs) const {
  if (fd_ >= 0) return timeoutMs;
  return timeoutMs < 0 ? kFallbackSliceMs : std::min(timeoutMs, kFallbackSliceMs);
}

void WakeSignal::waitUntil(Clock::time_point until) const {
  for (;;) {
    const int wait = waitMsUntil(until, Clock::now());
    if (wait == 0) return;
    pollfd p{fd_, POLLIN, 0};  // a negative descriptor is left out by poll
    const int ready = ::poll(&p, 1, pollTimeout(wait));
    // Raised; or, without an eventfd, a slice is over and the caller looks
    // at its stop flag. A time-out or a signal looks at the time again.
    if (ready > 0 || fd_ < 0) return;
  }
}

std::optional<WakeSignal::Clock::time_point> earliest(
    std::initializer_list<std::optional<WakeSignal::Clock::time_point>> times) {
  std::optional<WakeSignal::Clock::time_point> first;
  for (const auto& t : times) {
    if (t && (!first || *t < *first)) first = t;
  }
  return first;
}

int waitMsUntil(std::optional<WakeSignal::Clock::time_point> due,
                WakeSignal::Clock::time_point now) {
  if (!due) return -1;
  if (*due <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

}  // namespace dimoria::platform
