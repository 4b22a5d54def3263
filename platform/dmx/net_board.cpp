/*
 * Passes DMX frames between a tick and the network threads. Received slots are copied into one
 * locked buffer and a doorbell is rung, while output frames are compared, counted by tick and
 * marked due. A due frame leaves through the tick's flush or the sender's own thread, and whoever
 * takes it resets the idle count and the send time for both. Sending code locks sendMutex_ before
 * mutex_, and new code must keep that order to avoid a deadlock.
 */
#include "platform/dmx/net_board.h"
#include "platform/protocols/dmx_slots.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "platform/dmx/net_log.h"

namespace dimoria::platform {

void InputLevels::frameArrived(const std::uint8_t* slots, std::size_t count,
                               std::uint8_t freshness) {
  // Clamped first, because the memset below would otherwise get a wrapped-around length. With 3
  // slots, bytes 3 to 511 become 0.
  count = std::min<std::size_t>(count, kDmxSlots);
  std::lock_guard lock(mutex_);
  std::memcpy(levels_, slots, count);
  std::memset(levels_ + count, 0, kDmxSlots - count);
  freshness_ = freshness;
  frames_.fetch_add(1, std::memory_order_relaxed);
  if (Doorbell* bell = bell_.load()) bell->ring();
}

// Rings after the write, so a woken reader finds the new value; plain writeFreshness() stays
// silent.
void InputLevels::freshnessFromReceiver(std::uint8_t value) {
  writeFreshness(value);
  if (Doorbell* bell = bell_.load()) bell->ring();
}

std::uint8_t InputLevels::readFreshness() {
  std::lock_guard lock(mutex_);
  return freshness_;
}

void InputLevels::writeFreshness(std::uint8_t value) {
  std::lock_guard lock(mutex_);
  freshness_ = value;
}

void InputLevels::read(std::uint8_t out[kDmxSlots]) {
  std::lock_guard lock(mutex_);
  std::memcpy(out, levels_, kDmxSlots);
}

void InputLevels::zero() {
  std::lock_guard lock(mutex_);
  std::memset(levels_, 0, kDmxSlots);
}

void FrameSender::writeOutput(const std::uint8_t frame[kDmxSlots]) {
  std::lock_guard lock(mutex_);
  // Rewriting the same frame is no change. hasFrame_ lets a first frame of all zeros through,
  // though it equals the initial buffer.
  if (hasFrame_ && std::memcmp(frame_, frame, kDmxSlots) == 0) return;
  std::memcpy(frame_, frame, kDmxSlots);
  hasFrame_ = true;
  changedThisTick_ = true;
}

void FrameSender::tickDone() {
  bool notify = false;
  {
    std::lock_guard lock(mutex_);
    if (!hasFrame_) return;
    ++idleTicks_;
    if (changedThisTick_) {
      changedThisTick_ = false;
      unchangedTicks_ = 0;
      due_ = true;
    } else if (unchangedTicks_ < kKeepAliveTicks) {
      ++unchangedTicks_;
      due_ = true;
    } else if (idleTicks_ >= kKeepAliveTicks) {
      due_ = true;
    }
    notify = due_ && !tickFlushes_;
  }
  if (notify) wake_.notify_one();
}

int FrameSender::ticksUntilDue() {
  std::lock_guard lock(mutex_);
  if (!hasFrame_) return kKeepAliveTicks;
  if (due_ || changedThisTick_ || unchangedTicks_ < kKeepAliveTicks) return 0;
  // Right after a keep-alive this gives 45: the caller may skip 44 ticks, and the next tickDone()
  // makes the frame due.
  return std::max(kKeepAliveTicks - idleTicks_, 0);
}

void FrameSender::ticksSkipped(std::uint32_t ticks) {
  std::lock_guard lock(mutex_);
  if (!hasFrame_) return;
  const auto add = [ticks](int& count) {
    // Summed in 64 bits and capped at 2^30, so neither this nor later increments overflow the int.
    count = static_cast<int>(std::min<std::uint64_t>(std::uint64_t(count) + ticks, 1u << 30));
  };
  add(idleTicks_);
  add(unchangedTicks_);
}

bool FrameSender::takeLocked(std::uint8_t out[kDmxSlots], Clock::time_point now,
                             bool wallTimeOnly) {
  if (!hasFrame_) return false;
  // Wall-time repeats start after the first frame went out on a tick.
  const bool neverSent = lastTaken_ == Clock::time_point{};
  const bool wallDue = !neverSent && now - lastTaken_ >= idleResend_;
  // A wall-time-only caller leaves a due frame to the tick's flush; other callers accept either
  // reason.
  if (wallTimeOnly ? (due_ || !wallDue) : (!due_ && !wallDue)) return false;
  due_ = false;
  idleTicks_ = 0;
  lastTaken_ = now;
  std::memcpy(out, frame_, kDmxSlots);
  return true;
}

bool FrameSender::takeDue(std::uint8_t out[kDmxSlots], Clock::time_point now) {
  std::lock_guard lock(mutex_);
  return takeLocked(out, now, false);
}

bool FrameSender::lastFrame(std::uint8_t out[kDmxSlots]) {
  std::lock_guard lock(mutex_);
  std::memcpy(out, frame_, kDmxSlots);
  return hasFrame_;
}

void FrameSender::sendLocked(const std::uint8_t frame[kDmxSlots]) {
  send_(frame);
  sent_.fetch_add(1, std::memory_order_relaxed);
}

void FrameSender::flush() {
  std::uint8_t frame[kDmxSlots];
  std::lock_guard sending(sendMutex_);
  {
    std::lock_guard lock(mutex_);
    if (!running_ || stopping_) return;
    // Set even when nothing is due, so the first flush already takes tick frames away from the
    // thread.
    tickFlushes_ = true;
    if (!takeLocked(frame, Clock::now(), false)) return;
  }
  sendLocked(frame);
}

void FrameSender::start(Send send) {
  // Joins any earlier thread first: assigning to a joinable std::thread would terminate the
  // process.
  stop();
  {
    std::lock_guard sending(sendMutex_);
    std::lock_guard lock(mutex_);
    stopping_ = false;
    running_ = true;
    tickFlushes_ = false;
    send_ = std::move(send);
  }
  thread_ = std::thread([this] { run(); });
}

void FrameSender::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // Joined with no lock held, since run() needs both to finish. The send callback must therefore
  // never call stop().
  if (thread_.joinable()) thread_.join();
  // A flush that is sending now ends before this returns.
  std::lock_guard sending(sendMutex_);
  std::lock_guard lock(mutex_);
  running_ = false;
}

void FrameSender::run() {
  pthread_setname_np(pthread_self(), "dmr-keepalive");
  std::uint8_t frame[kDmxSlots];
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Woken by a due tick frame until the tick flushes its own, and when
      // the last send is idleResend old (a paused tick).
      const auto from = lastTaken_ == Clock::time_point{} ? Clock::now() : lastTaken_;
      wake_.wait_until(lock, from + idleResend_,
                       [this] { return stopping_ || (due_ && !tickFlushes_); });
      if (stopping_) return;
    }
    // Taken and sent under the send lock, so a flush never overtakes it.
    std::lock_guard sending(sendMutex_);
    bool take = false;
    {
      std::lock_guard lock(mutex_);
      // Checked again because stop() may have come while neither lock was held.
      if (stopping_) return;
      take = takeLocked(frame, Clock::now(), tickFlushes_);
    }
    if (take) sendLocked(frame);
  }
}

void NetworkBoard::readSignature(char out[8]) { std::memcpy(out, kNetworkBoardSignature, 8); }

void ReceiverThread::start(const char* name, Turn turn) {
  stop();
  // The stop() above left the signal raised; without lowering it, the new thread's waits would end
  // at once.
  stop_.lower();
  stopping_ = false;
  thread_ = std::thread([this, name, turn = std::move(turn)] {
    pthread_setname_np(pthread_self(), name);
    while (!stopping_.load()) turn(stop_);
  });
}

void ReceiverThread::stop() {
  // The flag ends the loop and the signal ends the current turn's wait, so both are needed.
  stopping_ = true;
  stop_.raise();
  if (thread_.joinable()) thread_.join();
}

void NetworkBoard::noteOutputSent(bool delivered, const std::string& transport, int error) {
  // Returns unless the state flips: 100 failures in a row log one line.
  if (delivered == !outputFailing_.load()) return;
  outputFailing_.store(!delivered);
  if (!delivered) {
    logLine(transport + ": the output reaches nobody: every send fails (" +
            std::string(std::strerror(error)) + ")");
  } else {
    logLine(transport + ": the output is sent again");
  }
}

}  // namespace dimoria::platform
