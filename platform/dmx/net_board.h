// Pieces shared by the network boards: the input half of the board's memory
// map (levels and freshness counter, filled by a receiver thread) and the
// output half (the latest frame, sent from the tick thread when the tick
// ends and repeated as keep-alive while the tick sends nothing new).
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
#include "platform/dmx/wake_signal.h"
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
  // Rung by every frame that arrives and by a freshness the receiver sets.
  void setDoorbell(Doorbell* bell) { bell_.store(bell); }
  // The receiver's own freshness change (a stream that ended).
  void freshnessFromReceiver(std::uint8_t value);
  void read(std::uint8_t out[kDmxSlots]);
  void zero();

  std::uint64_t framesReceived() const { return frames_.load(std::memory_order_relaxed); }
  std::uint64_t packetsIgnored() const { return ignored_.load(std::memory_order_relaxed); }
  std::uint64_t ownPackets() const { return own_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::uint8_t levels_[kDmxSlots] = {};
  std::uint8_t freshness_ = 0;
  std::atomic<Doorbell*> bell_{nullptr};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> ignored_{0};
  std::atomic<std::uint64_t> own_{0};
};

// The output frame and when it is due to go out. The tick writes frames and
// calls tickDone(); the frame then leaves from the tick thread itself: flush(),
// called right after the tick outside the engine mutex, sends it at once
// (a non-blocking send). A consumer that looks for frames itself takes
// what is due with takeDue() instead.
//
// Keep-alive as E1.31 allows: a frame goes out on every tick while it
// changes and for kKeepAliveTicks ticks after its last change (so a slow
// fade streams at the tick rate, and far more than the three unchanged
// packets E1.31 asks for before suppression), then once every
// kKeepAliveTicks ticks (0.9 s, within E1.31's 0.8 s to 1 s) counted from
// the last send. While the tick is paused (the disk menu) the sender's
// thread repeats it after `idleResend` of wall time without any send.
class FrameSender {
 public:
  using Clock = std::chrono::steady_clock;
  using Send = std::function<void(const std::uint8_t frame[kDmxSlots])>;
  static constexpr int kKeepAliveTicks = 45;

  // 950 ms: later than the tick's own keep-alive, so the thread sends only
  // while the tick is paused, and still within E1.31's second.
  explicit FrameSender(std::chrono::milliseconds idleResend = std::chrono::milliseconds(950))
      : idleResend_(idleResend) {}
  ~FrameSender() { stop(); }
  FrameSender(const FrameSender&) = delete;
  FrameSender& operator=(const FrameSender&) = delete;

  // Tick side: copy bytes only.
  void writeOutput(const std::uint8_t frame[kDmxSlots]);
  void tickDone();
  // Ticks from the last tickDone() to the one whose frame is due (1 or
  // less: frames go out on every tick now, or one is waiting).
  int ticksUntilDue();
  // Deadlines that passed without a tick count as unchanged ticks.
  void ticksSkipped(std::uint32_t ticks);
  // Tick thread, after the tick: sends the due frame through the started
  // `send`. From the first call on, the thread leaves tick frames to it.
  void flush();

  // Consumer side: true with the frame when one is due at `now`.
  bool takeDue(std::uint8_t out[kDmxSlots], Clock::time_point now);
  // The last frame written; false while none was.
  bool lastFrame(std::uint8_t out[kDmxSlots]);

  // Starts the thread of `send`: it sends what is due until the tick
  // flushes, and the wall-time keep-alive.
  void start(Send send);
  // Stops and joins that thread and waits for a flush in progress; no send
  // runs after it returns.
  void stop();

  std::uint64_t framesSent() const { return sent_.load(std::memory_order_relaxed); }
  // For consumers that send through takeDue() themselves.
  void countSent() { sent_.fetch_add(1, std::memory_order_relaxed); }

 private:
  void run();
  // takeDue under mutex_; with `wallTimeOnly` only a wall-time repeat.
  bool takeLocked(std::uint8_t out[kDmxSlots], Clock::time_point now, bool wallTimeOnly);
  void sendLocked(const std::uint8_t frame[kDmxSlots]);

  const std::chrono::milliseconds idleResend_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint8_t frame_[kDmxSlots] = {};
  bool hasFrame_ = false;
  bool changedThisTick_ = false;
  bool due_ = false;
  int idleTicks_ = 0;       // ticks since the last send
  int unchangedTicks_ = 0;  // ticks since the frame last changed
  Clock::time_point lastTaken_{};
  bool running_ = false;
  bool stopping_ = false;
  bool tickFlushes_ = false;
  // Held around every send, so the tick's flush and the thread never send
  // at once (the protocols number their packets).
  std::mutex sendMutex_;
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
  void writeOutputLevels(const std::uint8_t frame[kDmxSlots]) override {
    output_.writeOutput(frame);
  }
  void tickDone() override { output_.tickDone(); }
  void flushOutput() override { output_.flush(); }
  int ticksUntilOutputDue() override { return output_.ticksUntilDue(); }
  void ticksSkipped(std::uint32_t ticks) override { output_.ticksSkipped(ticks); }
  bool ringOnInput(Doorbell* bell) override {
    input_.setDoorbell(bell);
    return true;
  }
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

// Runs `turn` again and again on a thread named `name` (at most 15
// characters) until stop(). A turn waits for its work (a datagram, its next
// deadline) beside the WakeSignal it is given, which stop() raises: so a
// thread with nothing to do sleeps without waking, and still stops at once.
class ReceiverThread {
 public:
  using Turn = std::function<void(const WakeSignal& stop)>;
  ~ReceiverThread() { stop(); }
  void start(const char* name, Turn turn);
  void stop();

 private:
  WakeSignal stop_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace dimoria::platform
