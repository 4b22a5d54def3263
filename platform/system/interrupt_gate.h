// The engine mutex: it stands for "interrupts disabled". The tick holds it
// for its whole body; the foreground holds it around short copies only,
// never around I/O or waits.
//
// Releasing the gate rings the tick's doorbell: whatever was written under
// it reaches the next tick even when the tick sleeps because nothing
// moves. Holds that only read release it with GateReadHold, without a ring.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/system/doorbell.h"

namespace dimoria::platform {

class InterruptGate {
 public:
  void lock() { mutex_.lock(); }
  void unlock() {
    mutex_.unlock();
    if (Doorbell* bell = doorbell_.load(std::memory_order_acquire)) bell->ring();
  }
  // Releases without a ring: nothing the tick reads was written.
  void unlockAfterReading() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }
  // The bell rung on every unlock(); null: none.
  void setDoorbell(Doorbell* bell) { doorbell_.store(bell, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<Doorbell*> doorbell_{nullptr};
};

using GateHold = std::lock_guard<InterruptGate>;

// Holds the gate for reading only (and for the tick's own body).
class GateReadHold {
 public:
  explicit GateReadHold(InterruptGate& gate) : gate_(gate) { gate_.lock(); }
  ~GateReadHold() { gate_.unlockAfterReading(); }
  GateReadHold(const GateReadHold&) = delete;
  GateReadHold& operator=(const GateReadHold&) = delete;

 private:
  InterruptGate& gate_;
};

}  // namespace dimoria::platform
