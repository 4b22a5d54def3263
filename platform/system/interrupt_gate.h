// The engine mutex: it stands for "interrupts disabled". The tick holds it
// for its whole body; the foreground holds it around short copies only,
// never around I/O or waits.
#pragma once

#include <mutex>

namespace dimoria::platform {

class InterruptGate {
 public:
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

 private:
  std::mutex mutex_;
};

using GateHold = std::lock_guard<InterruptGate>;

}  // namespace dimoria::platform
