// The MIDI output that stands in for the MPU-401: an ALSA sequencer port
// (through RtMidi) or a raw MIDI device, file or FIFO. The probe becomes
// "the output can be opened"; the interface's ready-wait becomes "the byte
// is accepted within kMidiReadyWait".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/config/config.h"

namespace dimoria::platform {

constexpr std::chrono::milliseconds kMidiReadyWait{50};

class MidiOut {
 public:
  virtual ~MidiOut() = default;
  // The probe: true when the output is there and takes bytes.
  virtual bool open() = 0;
  // One byte; false when it was not accepted within `wait` (the byte is
  // dropped). Only called after open() succeeded.
  virtual bool sendByte(std::uint8_t byte, std::chrono::milliseconds wait) = 0;
  virtual void close() = 0;
};

// `midi.output = "none"`: the probe reports no interface.
class NoMidiOut final : public MidiOut {
 public:
  bool open() override { return false; }
  bool sendByte(std::uint8_t, std::chrono::milliseconds) override { return false; }
  void close() override {}
};

// `raw:<path>`: the path must exist (a raw MIDI device such as
// /dev/snd/midiC1D0 or /dev/midi1, a file, a FIFO); it is opened for
// writing, non-blocking, appending, and never created. A FIFO nobody reads
// cannot be opened (ENXIO), so the probe reports no interface, as an
// MPU-401 that does not answer.
class RawMidiOut final : public MidiOut {
 public:
  explicit RawMidiOut(std::string path);
  ~RawMidiOut() override;
  RawMidiOut(const RawMidiOut&) = delete;
  RawMidiOut& operator=(const RawMidiOut&) = delete;

  bool open() override;
  bool sendByte(std::uint8_t byte, std::chrono::milliseconds wait) override;
  void close() override;

 private:
  std::string path_;
  int fd_ = -1;
};

// `alsa:<port name>`: an ALSA sequencer output port connected to the first
// destination whose name contains the text. Without a sequencer
// (/dev/snd/seq absent) or without such a port the probe reports none.
// Bytes are gathered into whole messages, as the sequencer carries events,
// and each message goes out when its last byte arrives.
class AlsaMidiOut final : public MidiOut {
 public:
  explicit AlsaMidiOut(std::string portText);
  ~AlsaMidiOut() override;
  AlsaMidiOut(const AlsaMidiOut&) = delete;
  AlsaMidiOut& operator=(const AlsaMidiOut&) = delete;

  bool open() override;
  bool sendByte(std::uint8_t byte, std::chrono::milliseconds wait) override;
  void close() override;

 private:
  struct Port;
  std::string portText_;
  std::unique_ptr<Port> port_;
  std::vector<std::uint8_t> pending_;
};

// Splits a byte stream into whole MIDI messages: channel and common
// messages by their status, System Exclusive up to F7. Returns true when
// `byte` completed the message now held in `message`; the next byte starts
// over. Stray data bytes are dropped; real-time bytes (F8 to FF) are left
// to the caller, which sends them on their own.
bool gatherMidiMessage(std::vector<std::uint8_t>& message, std::uint8_t byte);

// Records what was sent; a test sets how many bytes it accepts before it
// stops taking any (like an interface that hangs).
class SimMidiOut final : public MidiOut {
 public:
  bool open() override {
    opened = present;
    return opened;
  }
  bool sendByte(std::uint8_t byte, std::chrono::milliseconds) override {
    ++offered;
    if (bytes.size() >= acceptLimit) return false;
    bytes.push_back(byte);
    return true;
  }
  void close() override { opened = false; }

  bool present = true;
  std::size_t acceptLimit = SIZE_MAX;
  bool opened = false;
  std::size_t offered = 0;  // bytes offered, accepted or not
  std::vector<std::uint8_t> bytes;
};

// The output `midi.output` names.
std::unique_ptr<MidiOut> makeMidiOut(const Config::Midi& midi);

}  // namespace dimoria::platform
