// Timecode from outside: one source at a time (Art-Net OpTimeCode, MIDI
// Time Code, LTC from audio), each with its own receiving thread, handing
// the values it decodes to the foreground through a small queue.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/config/config.h"
#include "platform/protocols/timecode.h"

namespace dimoria::platform {

struct TimecodeValue {
  Timecode tc;
  bool fullFrame = false;  // a locate message, not running code
};

class TimecodeInput {
 public:
  virtual ~TimecodeInput() = default;
  // False (with error()) when the source cannot be had.
  virtual bool open() = 0;
  virtual void close() = 0;
  // "Art-Net timecode on UDP 6454", "MTC from raw:/dev/midi1" ...
  virtual std::string describe() const = 0;
  // The external-clock screen opens: a recording starts from its top.
  virtual void rewind() {}
  const std::string& error() const { return error_; }

  // The values that arrived since the last call, oldest first. At most
  // kQueued are kept: a screen that is not looking loses the oldest.
  std::vector<TimecodeValue> take();
  // Called (from the receiving thread) after each value, to wake the
  // screen's key wait; set while no value can arrive, or cleared with {}.
  void setWake(std::function<void()> wake);

  static constexpr std::size_t kQueued = 256;

 protected:
  // Any thread.
  void deliver(const TimecodeValue& value);
  std::string error_;

 private:
  std::mutex mutex_;
  std::vector<TimecodeValue> queue_;
  std::function<void()> wake_;
};

// Values pushed by hand, for tests of the screens.
class SimTimecodeInput final : public TimecodeInput {
 public:
  bool open() override { return true; }
  void close() override {}
  std::string describe() const override { return "simulated timecode"; }
  void push(const TimecodeValue& value) { deliver(value); }
};

// Where Art-Net timecode comes from besides its own socket.
class ArtnetTimecodeTap;

// The source `config` names; null for source "none". `artnetPort` and
// `artnetBind` move the Art-Net socket for tests (the standard port and the
// Art-Net interface otherwise). With `boardListens` the Art-Net input of
// the board hands the packets in through tap() instead of a socket of our
// own, so both share its bind address and allowed senders.
struct TimecodeInputOptions {
  std::uint16_t artnetPort = 6454;
  std::string artnetBind;
  bool boardListens = false;
};
std::unique_ptr<TimecodeInput> makeTimecodeInput(const Config& config,
                                                 const TimecodeInputOptions& options = {});
// The tap of an Art-Net timecode input (null for other sources), to hand to
// the board factory.
ArtnetTimecodeTap* artnetTap(TimecodeInput* input);

}  // namespace dimoria::platform
