// Pieces shared by the network boards: the input half of the board's memory
// map (levels and freshness counter, filled by a receiver thread) and the
// output half (the latest frame, handed to a sender thread that repeats it
// as keep-alive while the tick sends nothing new).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/dmx/board.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

// What every network board answers to the probe.
inline constexpr char kNetworkBoardSignature[8] = {'K', 'R', 'B', 'Z', 'N', 'E', 0, 0};

// Input levels and the freshness counter, shared between the receiver thread
// and the tick.
class InputLevels {
 public:
  // A frame arrived: the first `count` slots are copied (at most 512), the
  // rest read 0; the freshness counter becomes `freshness`.
  void frameArrived(const std::uint8_t* slots, std::size_t count, std::uint8_t freshness);
  // A datagram that was malformed, short, foreign or for another universe.
  void countIgnored() { ignored_.fetch_add(1, std::memory_order_relaxed); }
  // A datagram the console sent itself (its own CID or its own socket).
  void countOwn() { own_.fetch_add(1, std::memory_order_relaxed); }

  std::uint8_t readFreshness();
  void writeFreshness(std::uint8_t value);
  void read(std::uint8_t out[kDmxSlots]);
  void zero();

  std::uint64_t framesReceived() const { return frames_.load(std::memory_order_relaxed); }
  std::uint64_t packetsIgnored() const { return ignored_.load(std::memory_order_relaxed); }
  std::uint64_t ownPackets() const { return own_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::uint8_t levels_[kDmxSlots] = {};
  std::uint8_t freshness_ = 0;
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> ignored_{0};
  std::atomic<std::uint64_t> own_{0};
};

// The output frame and when it is due to go out. The tick writes frames and
// calls tickDone(); a consumer (its own thread, or a transport's event loop)
// takes what is due. An unchanged frame is due again after kKeepAliveTicks
// ticks without a new one, and after `idleResend` of wall time without any
// send, which covers a paused tick.
class FrameSender {
 public:
  using Clock = std::chrono::steady_clock;
  using Send = std::function<void(const std::uint8_t frame[kDmxSlots])>;
  static constexpr int kKeepAliveTicks = 45;

  // 800 ms: a paused tick (the disk menu) still gives receivers a frame
  // well within every second, as sACN keep-alive asks.
  explicit FrameSender(std::chrono::milliseconds idleResend = std::chrono::milliseconds(800))
      : idleResend_(idleResend) {}
  ~FrameSender() { stop(); }
  FrameSender(const FrameSender&) = delete;
  FrameSender& operator=(const FrameSender&) = delete;

  // Tick side: copy bytes only.
  void writeOutput(const std::uint8_t frame[kDmxSlots]);
  void tickDone();

  // Consumer side: true with the frame when one is due at `now`.
  bool takeDue(std::uint8_t out[kDmxSlots], Clock::time_point now);
  // The last frame written; false while none was.
  bool lastFrame(std::uint8_t out[kDmxSlots]);

  // Runs `send` on a thread of its own for every due frame.
  void start(Send send);
  // Stops and joins that thread; no send runs after it returns.
  void stop();

  std::uint64_t framesSent() const { return sent_.load(std::memory_order_relaxed); }
  // For consumers that send through takeDue() themselves.
  void countSent() { sent_.fetch_add(1, std::memory_order_relaxed); }

 private:
  void run();

  const std::chrono::milliseconds idleResend_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint8_t frame_[kDmxSlots] = {};
  bool hasFrame_ = false;
  bool wroteThisTick_ = false;
  bool due_ = false;
  int idleTicks_ = 0;
  Clock::time_point lastTaken_{};
  bool stopping_ = false;
  Send send_;
  std::thread thread_;
  std::atomic<std::uint64_t> sent_{0};
};

// A board whose output goes through a FrameSender and whose input lands in
// InputLevels; the transports add open() and close().
class NetworkBoard : public Board {
 public:
  void readSignature(char out[8]) override;
  std::uint8_t readHandshake() override { return 0; }
  std::uint8_t readFreshness() override { return input_.readFreshness(); }
  void writeFreshness(std::uint8_t value) override { input_.writeFreshness(value); }
  void readInputLevels(std::uint8_t out[kDmxSlots]) override { input_.read(out); }
  void zeroInputLevels() override { input_.zero(); }
  void writeOutputLevels(const std::uint8_t frame[kDmxSlots]) override { output_.writeOutput(frame); }
  void tickDone() override { output_.tickDone(); }
  void writeSendFlavour(std::uint8_t value) override { flavour_.store(value); }
  bool outputFailing() const override { return outputFailing_.load(); }

  // The stored send flavour (the network protocols have no use for it).
  std::uint8_t sendFlavour() const { return flavour_.load(); }
  std::uint64_t framesReceived() const { return input_.framesReceived(); }
  std::uint64_t packetsIgnored() const { return input_.packetsIgnored(); }
  std::uint64_t ownPacketsDropped() const { return input_.ownPackets(); }
  std::uint64_t framesSent() const { return output_.framesSent(); }

 protected:
  // After each output frame: `delivered` is false when no destination took
  // it (`error` is its errno). The fault is logged once when it starts and
  // once when frames go out again.
  void noteOutputSent(bool delivered, const std::string& transport, int error);

  InputLevels input_;
  FrameSender output_;
  std::atomic<std::uint8_t> flavour_{0};
  std::atomic<bool> outputFailing_{false};
};

// Runs `receiveOnce` on a thread until stop(); receiveOnce waits a bounded
// time so that the stop is noticed.
class ReceiverThread {
 public:
  ~ReceiverThread() { stop(); }
  void start(std::function<void()> receiveOnce);
  void stop();

 private:
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace dimoria::platform
