// MIDI Time Code from a MIDI input: an ALSA sequencer port through RtMidi
// (the first whose name contains the text), or the bytes of a raw MIDI
// device or FIFO. Quarter frames and full-frame messages are read by the
// MTC reader.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/timecode/timecode_input.h"

namespace dimoria::platform {

class MtcInput final : public TimecodeInput {
 public:
  MtcInput(MidiKind kind, std::string target);
  ~MtcInput() override;

  bool open() override;
  void close() override;
  std::string describe() const override;
  // Bytes as they came from the port; any thread, one at a time.
  void bytes(const std::uint8_t* data, std::size_t size);

 private:
  void readRaw();
  bool openRaw();

  MidiKind kind_;
  std::string target_;
  MtcReader reader_;
  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
  struct Alsa;
  std::unique_ptr<Alsa> alsa_;
  bool open_ = false;
};

}  // namespace dimoria::platform
