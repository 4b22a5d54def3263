// Linear timecode decoded from audio by libltc: from an ALSA capture
// device, or from a WAV file played through at its own speed (for tests
// and for checking a recording). The rate comes from the configuration, or
// with "auto" from the frame length and the drop-frame bit.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/timecode/timecode_input.h"

namespace dimoria::platform {

// A WAV file's first channel as 16-bit samples.
struct WavAudio {
  unsigned sampleRate = 0;
  std::vector<std::int16_t> samples;
};
// nullopt-like: sampleRate 0 and `error` set when the file is not a PCM
// WAV file of 8 or 16 bits.
WavAudio readWavFile(const std::string& path, std::string* error);

// Decodes LTC from samples; the frames it completes, at `fps` (Auto: from
// the audio).
class LtcDecoder {
 public:
  LtcDecoder(unsigned sampleRate, TimecodeFps fps);
  ~LtcDecoder();
  LtcDecoder(const LtcDecoder&) = delete;
  LtcDecoder& operator=(const LtcDecoder&) = delete;
  std::vector<Timecode> write(const std::int16_t* samples, std::size_t count);

 private:
  unsigned sampleRate_;
  TimecodeFps fps_;
  void* decoder_ = nullptr;
  std::int64_t position_ = 0;
};

class LtcInput final : public TimecodeInput {
 public:
  LtcInput(std::string device, bool isFile, TimecodeFps fps)
      : device_(std::move(device)), isFile_(isFile), fps_(fps) {}
  ~LtcInput() override { close(); }

  bool open() override;
  void close() override;
  std::string describe() const override;
  // A file plays from its start again.
  void rewind() override;

 private:
  void playFile();
  void capture();

  std::string device_;
  bool isFile_;
  TimecodeFps fps_;
  WavAudio audio_;
  void* pcm_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  bool open_ = false;
};

}  // namespace dimoria::platform
