#include "platform/devices/timed_write.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace dimoria::platform {
namespace {

// One write(2) with SIGPIPE held back: a FIFO whose reader closed answers
// EPIPE, and the signal it raises is taken off the thread again.
ssize_t writeQuietly(int fd, const std::uint8_t* bytes, std::size_t count, int& error) {
  sigset_t pipeSet;
  sigset_t oldMask;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const ssize_t n = ::write(fd, bytes, count);
  error = n < 0 ? errno : 0;
  if (n < 0 && error == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
    const timespec zero{};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  return n;
}

bool isGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

}  // namespace

WriteResult writeWithin(int fd, const std::uint8_t* bytes, std::size_t count,
                        std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  WriteResult result;
  while (result.written < count) {
    int error = 0;
    const ssize_t n = writeQuietly(fd, bytes + result.written, count - result.written, error);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && error == EINTR) continue;
    if (n < 0 && error != EAGAIN && error != EWOULDBLOCK) {
      result.outcome = isGone(error) ? WriteOutcome::Gone : WriteOutcome::Failed;
      return result;
    }
    // Not writable now: wait for room until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result.outcome = WriteOutcome::TimedOut;
      return result;
    }
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      result.outcome = WriteOutcome::Failed;
      return result;
    }
    if (ready > 0 && (p.revents & POLLNVAL)) {
      result.outcome = WriteOutcome::Gone;
      return result;
    }
    // POLLOUT, POLLERR or POLLHUP: the next write tells which.
  }
  return result;
}

}  // namespace dimoria::platform
