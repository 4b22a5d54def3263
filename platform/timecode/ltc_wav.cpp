/*
 * Synthesizes LTC audio with libltc and writes it as a 48 kHz WAV file. Both writeLtcWav overloads
 * gather the whole recording in one vector, where encode appends the coded frames and plain zeros
 * make the silence, and writeSamples then stores it with its header. If no encoder can be created
 * they return false before the file is opened.
 */
#include "platform/timecode/ltc_wav.h"

#include <ltc.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace dimoria::platform::testing {
namespace {

constexpr unsigned kRate = 48000;

void put32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

// `frames` frames from `first` appended to `samples`.
bool encode(const Timecode& first, int frames, std::vector<std::int16_t>& samples) {
  double fps = 25;
  LTC_TV_STANDARD standard = LTC_TV_625_50;
  switch (first.rate) {
    case TimecodeRate::Fps24:
      fps = 24;
      standard = LTC_TV_FILM_24;
      break;
    case TimecodeRate::Fps25: break;
    case TimecodeRate::Fps2997Drop:
      fps = 30000.0 / 1001.0;
      standard = LTC_TV_525_60;
      break;
    case TimecodeRate::Fps30:
      fps = 30;
      standard = LTC_TV_1125_60;
      break;
  }
  LTCEncoder* encoder = ltc_encoder_create(kRate, fps, standard, 0);
  if (!encoder) return false;
  SMPTETimecode st{};
  st.hours = first.hours;
  st.mins = first.minutes;
  st.secs = first.seconds;
  st.frame = first.frames;
  ltc_encoder_set_timecode(encoder, &st);
  LTCFrame frame;
  ltc_encoder_get_frame(encoder, &frame);
  // With an Auto rate LtcDecoder recognizes 29.97 drop-frame code only by this bit, and libltc
  // goes by it to skip the dropped numbers when it increments the timecode.
  frame.dfbit = first.rate == TimecodeRate::Fps2997Drop ? 1 : 0;
  ltc_encoder_set_frame(encoder, &frame);
  for (int i = 0; i < frames; ++i) {
    ltc_encoder_encode_frame(encoder);
    ltcsnd_sample_t* buffer = nullptr;
    const int n = ltc_encoder_get_bufferptr(encoder, &buffer, 1);
    // libltc delivers unsigned samples around 128. The factor 200 keeps the result within 16 bits,
    // from -25600 to 25400.
    for (int k = 0; k < n; ++k)
      samples.push_back(static_cast<std::int16_t>((buffer[k] - 128) * 200));
    ltc_encoder_inc_timecode(encoder);
  }
  ltc_encoder_free(encoder);
  return true;
}

// 16-bit mono PCM, with a little silence at the end so the last frame is
// decoded whole.
bool writeSamples(const std::string& path, std::vector<std::int16_t>& samples) {
  // kRate / 20 samples are 50 ms, longer than one frame even at 24 fps (about 42 ms).
  samples.resize(samples.size() + kRate / 20, 0);
  std::ofstream out(path, std::ios::binary);
  const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte head: 4 bytes for WAVE, 24 for the format chunk and 8
  // for the head of the data chunk make 36.
  put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return static_cast<bool>(out);
}

}  // namespace

bool writeLtcWav(const std::string& path, TimecodeRate rate,
                 const std::vector<LtcSegment>& segments) {
  std::vector<std::int16_t> samples;
  for (const LtcSegment& s : segments) {
    if (s.silence) {
      samples.resize(samples.size() + kRate * s.durationMs / 1000, 0);
      continue;
    }
    Timecode first = fromMilliseconds(s.codeMs, rate);
    // When the conversion lands on a frame that begins before codeMs, the next one is taken so
    // that the code does not start early. At 25 fps, 50 ms lies inside frame 1, which begins at 40
    // ms, so frame 2 is used.
    if (toMilliseconds(first) < s.codeMs) first = fromFrameNumber(frameNumber(first) + 1, rate);
    std::uint64_t num = 1000, den = static_cast<std::uint64_t>(nominalFps(rate));
    if (rate == TimecodeRate::Fps2997Drop) {
      num = 1001;
      den = 30;
    }
    // A frame lasts num / den milliseconds, and the division rounds down to whole frames: 1000 ms
    // of drop-frame code give 1000 * 30 / 1001 = 29 frames.
    const int frames = static_cast<int>(s.durationMs * den / num);
    const std::size_t end = samples.size() + kRate * s.durationMs / 1000;
    if (!encode(first, frames, samples)) return false;
    // The segment lasts exactly its time: what is left of it after the
    // whole frames is silence (shorter than a frame).
    if (samples.size() < end) samples.resize(end, 0);
  }
  return writeSamples(path, samples);
}

bool writeLtcWav(const std::string& path, const Timecode& first, int frames, int silenceMs) {
  // The silence comes before the code here, so first begins silenceMs into the file.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate) * silenceMs / 1000, 0);
  if (!encode(first, frames, samples)) return false;
  return writeSamples(path, samples);
}

}  // namespace dimoria::platform::testing
