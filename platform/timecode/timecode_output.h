// The internal-clock run's clock sent out as timecode, so sound and video
// can follow the lights: Art-Net OpTimeCode to the Art-Net destinations (or
// the broadcast address) once a frame, or MIDI Time Code quarter frames
// (a full-frame message first and after every jump) to an ALSA port or a
// raw MIDI device. A thread of its own sends on frame deadlines from the
// last clock the run screen set, carried on between its updates.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/config/config.h"
#include "platform/protocols/timecode.h"

namespace dimoria::platform {

class TimecodeOutput {
 public:
  virtual ~TimecodeOutput();
  // Starts the sending thread; false (with error()) when the destination
  // cannot be had.
  bool open();
  void close();
  virtual std::string describe() const = 0;
  const std::string& error() const { return error_; }

  // The clock to send, in milliseconds of program time, read at
  // `nowMs` (CLOCK_MONOTONIC); with `running` false nothing is sent.
  void setClock(bool running, std::uint64_t clockMs, std::uint64_t nowMs);
  // Milliseconds of CLOCK_MONOTONIC, as setClock wants them.
  static std::uint64_t monotonicMs();

  std::uint64_t framesSent() const { return framesSent_.load(); }
  // The clock as last set.
  bool running();
  std::uint64_t clockMs();

 protected:
  explicit TimecodeOutput(TimecodeRate rate) : rate_(rate) {}
  virtual bool openDestination() = 0;
  virtual void closeDestination() = 0;
  // One frame starts: `jumped` when the code did not follow on from the
  // last frame sent (a start, a jump); `quarterMs` the time of a quarter.
  virtual void frame(const Timecode& tc, bool jumped, std::uint64_t frameStartMs) = 0;
  void sleepUntilMs(std::uint64_t ms) const;
  bool stopping() const { return stopping_.load(); }

  TimecodeRate rate_;
  std::string error_;

 private:
  void run();

  std::mutex mutex_;
  // Wakes the thread that waits for a stopped clock to run, and for close().
  std::condition_variable changed_;
  bool running_ = false;
  std::uint64_t clockMs_ = 0, stampMs_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> framesSent_{0};
  std::thread thread_;
};

class ArtnetTimecodeOutput final : public TimecodeOutput {
 public:
  // Empty destinations: the broadcast address (of `interface` when given).
  ArtnetTimecodeOutput(TimecodeRate rate, std::vector<std::string> destinations,
                       std::string interface, std::uint16_t port = 6454);
  ~ArtnetTimecodeOutput() override;
  std::string describe() const override;

 private:
  bool openDestination() override;
  void closeDestination() override;
  void frame(const Timecode& tc, bool jumped, std::uint64_t frameStartMs) override;
  struct Socket;
  std::unique_ptr<Socket> socket_;
  std::vector<std::string> destinations_;
  std::string interface_;
  std::uint16_t port_;
};

class MtcOutput final : public TimecodeOutput {
 public:
  MtcOutput(TimecodeRate rate, MidiKind kind, std::string target);
  ~MtcOutput() override;
  std::string describe() const override;

 private:
  bool openDestination() override;
  void closeDestination() override;
  void frame(const Timecode& tc, bool jumped, std::uint64_t frameStartMs) override;
  void send(const std::uint8_t* data, std::size_t size);
  MidiKind kind_;
  std::string target_;
  int fd_ = -1;
  struct Alsa;
  std::unique_ptr<Alsa> alsa_;
  int piece_ = 0;  // quarter frames follow two frames of eight
  Timecode sequence_{};
};

// The output [timecode] send names; null for "none". Rate: `fps`, 25 for auto.
std::unique_ptr<TimecodeOutput> makeTimecodeOutput(const Config& config);

}  // namespace dimoria::platform
