#include "platform/dmx/net_board.h"
#include "platform/protocols/dmx_slots.h"

#include <algorithm>
#include <cstring>

#include "platform/dmx/net_log.h"

namespace dimoria::platform {

void InputLevels::frameArrived(const std::uint8_t* slots, std::size_t count,
                               std::uint8_t freshness) {
  count = std::min<std::size_t>(count, kDmxSlots);
  std::lock_guard lock(mutex_);
  std::memcpy(levels_, slots, count);
  std::memset(levels_ + count, 0, kDmxSlots - count);
  freshness_ = freshness;
  frames_.fetch_add(1, std::memory_order_relaxed);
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
  std::memcpy(frame_, frame, kDmxSlots);
  hasFrame_ = true;
  wroteThisTick_ = true;
}

void FrameSender::tickDone() {
  bool notify = false;
  {
    std::lock_guard lock(mutex_);
    if (wroteThisTick_) {
      wroteThisTick_ = false;
      idleTicks_ = 0;
      due_ = notify = true;
    } else if (hasFrame_ && ++idleTicks_ >= kKeepAliveTicks) {
      idleTicks_ = 0;
      due_ = notify = true;
    }
  }
  if (notify) wake_.notify_one();
}

bool FrameSender::takeDue(std::uint8_t out[kDmxSlots], Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!hasFrame_) return false;
  // Wall-time repeats start after the first frame went out on a tick.
  const bool neverSent = lastTaken_ == Clock::time_point{};
  if (!due_ && (neverSent || now - lastTaken_ < idleResend_)) return false;
  due_ = false;
  lastTaken_ = now;
  std::memcpy(out, frame_, kDmxSlots);
  return true;
}

bool FrameSender::lastFrame(std::uint8_t out[kDmxSlots]) {
  std::lock_guard lock(mutex_);
  std::memcpy(out, frame_, kDmxSlots);
  return hasFrame_;
}

void FrameSender::start(Send send) {
  stop();
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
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
  if (thread_.joinable()) thread_.join();
}

void FrameSender::run() {
  std::uint8_t frame[kDmxSlots];
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, idleResend_, [this] { return stopping_ || due_; });
      if (stopping_) return;
    }
    if (takeDue(frame, Clock::now())) {
      send_(frame);
      sent_.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

void NetworkBoard::readSignature(char out[8]) {
  std::memcpy(out, kNetworkBoardSignature, 8);
}

void ReceiverThread::start(std::function<void()> receiveOnce) {
  stop();
  stopping_ = false;
  thread_ = std::thread([this, receiveOnce = std::move(receiveOnce)] {
    while (!stopping_.load()) receiveOnce();
  });
}

void ReceiverThread::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void NetworkBoard::noteOutputSent(bool delivered, const std::string& transport, int error) {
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
