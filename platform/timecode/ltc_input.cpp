/*
 * Reads linear timecode out of audio. LtcInput::open starts one thread, which runs playFile on
 * samples loaded by readWavFile or capture on an ALSA device. Both feed blocks of about 10 ms to
 * an LtcDecoder of their own and pass the timecodes it returns to deliver. playFile ends with its
 * samples, and both loops end when stopping_ is set; close and rewind set it and join the thread
 * before they touch what it uses.
 */
#include "platform/timecode/ltc_input.h"

#include <alsa/asoundlib.h>
#include <ltc.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace dimoria::platform {
namespace {

std::uint32_t le32(const unsigned char* p) {
  // The top byte is widened to unsigned first, because as an int a value of 128 or more would be
  // shifted into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Auto would fall into the default and become 30 fps; LtcDecoder::write therefore calls this only
// for a configured rate.
TimecodeRate rateOf(TimecodeFps fps) {
  switch (fps) {
    case TimecodeFps::Fps24: return TimecodeRate::Fps24;
    case TimecodeFps::Fps25: return TimecodeRate::Fps25;
    case TimecodeFps::Fps2997Drop: return TimecodeRate::Fps2997Drop;
    default: return TimecodeRate::Fps30;
  }
}

constexpr std::size_t kMaxWavBytes = std::size_t{1} << 30;

}  // namespace

WavAudio readWavFile(const std::string& path, std::string* error) {
  WavAudio audio;
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return WavAudio{};
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read");
  unsigned char header[12];
  if (!in.read(reinterpret_cast<char*>(header), 12) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0) {
    return fail("not a WAV file");
  }
  unsigned channels = 0, bits = 0, format = 0;
  // Unknown chunks are skipped, but the format chunk has to come before the data: format would
  // otherwise still be 0 and the file be refused. A file without a data chunk ends at the failed
  // read of the next chunk head.
  for (;;) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) return fail("no audio data");
    const std::uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > 64) return fail("bad format chunk");
      unsigned char fmt[64];
      if (!in.read(reinterpret_cast<char*>(fmt), size)) return fail("bad format chunk");
      format = le16(fmt);
      channels = le16(fmt + 2);
      audio.sampleRate = le32(fmt + 4);
      bits = le16(fmt + 14);
      // RIFF pads chunks to an even length and does not count the pad byte in size.
      if (size % 2) in.ignore(1);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (format != 1 || channels < 1 || channels > 8 || (bits != 8 && bits != 16) ||
          audio.sampleRate < 8000 || audio.sampleRate > 192000) {
        return fail("not 8- or 16-bit PCM at 8 to 192 kHz");
      }
      if (size > kMaxWavBytes) return fail("too long");
      std::vector<unsigned char> data(size);
      in.read(reinterpret_cast<char*>(data.data()), size);
      // A file cut short is still used: got counts the bytes really read, and a partial frame at
      // the end is left out.
      const std::size_t got = static_cast<std::size_t>(in.gcount());
      const std::size_t frame = channels * (bits / 8);
      audio.samples.reserve(got / frame);
      // Each step passes a whole frame but reads only its start, which keeps the first channel.
      // 8-bit samples are unsigned around 128, so 0, 128 and 255 become -32768, 0 and 32512.
      for (std::size_t i = 0; i + frame <= got; i += frame) {
        audio.samples.push_back(bits == 16 ? static_cast<std::int16_t>(le16(&data[i]))
                                           : static_cast<std::int16_t>((data[i] - 128) * 256));
      }
      return audio;
    } else {
      in.ignore(size + (size % 2));
    }
  }
}

LtcDecoder::LtcDecoder(unsigned sampleRate, TimecodeFps fps) : sampleRate_(sampleRate), fps_(fps) {
  // The audio frames per video frame at 25 fps, as libltc wants its start.
  decoder_ = ltc_decoder_create(static_cast<int>(sampleRate / 25), 32);
}

LtcDecoder::~LtcDecoder() {
  if (decoder_) ltc_decoder_free(static_cast<LTCDecoder*>(decoder_));
}

std::vector<Timecode> LtcDecoder::write(const std::int16_t* samples, std::size_t count) {
  std::vector<Timecode> out;
  if (!decoder_) return out;
  auto* d = static_cast<LTCDecoder*>(decoder_);
  // libltc takes a non-const buffer; it only reads it.
  std::vector<short> copy(samples, samples + count);
  // position_ numbers the samples across calls, so a frame spread over several blocks still gets
  // offsets on one scale, and the length taken from them below is right.
  ltc_decoder_write_s16(d, copy.data(), copy.size(), position_);
  position_ += static_cast<std::int64_t>(count);
  LTCFrameExt frame;
  while (ltc_decoder_read(d, &frame)) {
    SMPTETimecode stime;
    ltc_frame_to_time(&stime, &frame.ltc, 0);
    TimecodeRate rate;
    if (fps_ != TimecodeFps::Auto) {
      rate = rateOf(fps_);
    } else if (frame.ltc.dfbit) {
      rate = TimecodeRate::Fps2997Drop;
    } else {
      // At 48000 Hz a frame of 1920 samples gives 25 fps, 2000 give 24 and 1600 give 30. The
      // limits 24.5 and 27.5 are the midpoints between these rates, so 29.97 fps without the
      // drop-frame bit counts as 30.
      const double length = static_cast<double>(frame.off_end - frame.off_start + 1);
      const double fps = length > 0 ? sampleRate_ / length : 0;
      rate = fps < 24.5   ? TimecodeRate::Fps24
             : fps < 27.5 ? TimecodeRate::Fps25
                          : TimecodeRate::Fps30;
    }
    // A frame is read when its last bit has passed: the frame after it is
    // the one running now.
    Timecode tc{stime.hours, stime.mins, stime.secs, stime.frame, rate};
    // Adding through the frame number carries into seconds and minutes: at 25 fps the frame after
    // 00:00:59:24 is 00:01:00:00.
    if (isValid(tc)) out.push_back(fromFrameNumber(frameNumber(tc) + 1, rate));
  }
  return out;
}

bool LtcInput::open() {
  if (open_) return true;
  error_.clear();
  // An earlier close leaves this set, and the new thread's loop would end at once.
  stopping_ = false;
  if (isFile_) {
    audio_ = readWavFile(device_, &error_);
    if (audio_.sampleRate == 0) {
      error_ = "LTC: " + error_;
      return false;
    }
    thread_ = std::thread([this] { playFile(); });
  } else {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_CAPTURE, 0) < 0) {
      error_ = "LTC: cannot open the ALSA capture device " + device_;
      return false;
    }
    // 48 kHz mono 16-bit, 50 ms of latency at most.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 48000, 1,
                           50000) < 0) {
      snd_pcm_close(pcm);
      error_ = "LTC: " + device_ + " does not capture 48 kHz mono";
      return false;
    }
    pcm_ = pcm;
    thread_ = std::thread([this] { capture(); });
  }
  open_ = true;
  return true;
}

// Does nothing for a capture device or a closed input. The old thread is joined first, since
// assigning to a std::thread that is still joinable terminates the process, and stopping_ is
// cleared only after the join, or the old loop could miss the request.
void LtcInput::rewind() {
  if (!open_ || !isFile_) return;
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  stopping_ = false;
  thread_ = std::thread([this] { playFile(); });
}

void LtcInput::close() {
  if (!open_) return;
  open_ = false;
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (pcm_) snd_pcm_close(static_cast<snd_pcm_t*>(pcm_));
  pcm_ = nullptr;
}

std::string LtcInput::describe() const {
  return isFile_ ? "LTC from the WAV file " + device_
                 : "LTC from the ALSA capture device " + device_;
}

// Plays the file through in real time, 10 ms at a time on absolute
// deadlines, as a sound card would deliver it; the end of the file is the
// end of the code.
void LtcInput::playFile() {
  LtcDecoder decoder(audio_.sampleRate, fps_);
  // At 44100 Hz this is 441 samples. readWavFile accepts no rate below 8000, so chunk is at least
  // 80 and the loop moves forward.
  const std::size_t chunk = audio_.sampleRate / 100;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (std::size_t at = 0; at < audio_.samples.size() && !stopping_.load(); at += chunk) {
    // The deadline grows from the previous deadline and not from the present time, so time spent
    // decoding does not add up to drift.
    next.tv_nsec += 10'000'000;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    const std::size_t n = std::min(chunk, audio_.samples.size() - at);
    for (const Timecode& tc : decoder.write(audio_.samples.data() + at, n)) deliver({tc, false});
  }
}

void LtcInput::capture() {
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  LtcDecoder decoder(48000, fps_);
  std::int16_t buffer[480];
  while (!stopping_.load()) {
    // 10 ms blocks; a short wait so that close() is noticed.
    if (snd_pcm_wait(pcm, 100) <= 0) continue;
    const snd_pcm_sframes_t n = snd_pcm_readi(pcm, buffer, 480);
    if (n < 0) {
      // snd_pcm_recover handles an overrun or a suspended device, after which reading goes on.
      // When it fails, the 100 ms pause keeps the loop from spinning on a device that stays
      // broken.
      if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
        timespec pause{0, 100'000'000};
        nanosleep(&pause, nullptr);
      }
      continue;
    }
    for (const Timecode& tc : decoder.write(buffer, static_cast<std::size_t>(n)))
      deliver({tc, false});
  }
}

}  // namespace dimoria::platform
