// Writing to a non-blocking descriptor with a deadline: the run loop never
// waits longer than the caller allows, and a reader that went away (a
// closed FIFO, an unplugged USB adapter) is an answer, not a signal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace dimoria::platform {

enum class WriteOutcome {
  Done,      // every byte was taken
  TimedOut,  // the device took no more before the deadline
  Gone,      // the device is gone for good (EIO, ENXIO, ENODEV, EBADF, EPIPE)
  Failed,    // any other error
};

struct WriteResult {
  std::size_t written = 0;
  WriteOutcome outcome = WriteOutcome::Done;
};

// Writes `count` bytes to `fd` (opened O_NONBLOCK), waiting for the device
// to become writable for at most `wait` in total. SIGPIPE is never raised.
WriteResult writeWithin(int fd, const std::uint8_t* bytes, std::size_t count,
                        std::chrono::milliseconds wait);

}  // namespace dimoria::platform
