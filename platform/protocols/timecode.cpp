/*
 * Converts timecodes between clock fields, frame numbers and milliseconds, and to and from text,
 * Art-Net packets and MIDI timecode. Frame numbers, counted from midnight without gaps, are the
 * middle step for the time arithmetic. The parsers return a value only if isValid accepts it,
 * while the encoders and frameNumber expect a valid one. MtcReader keeps its state between calls
 * of feed, so a MIDI message may arrive in parts.
 */
#include "platform/protocols/timecode.h"

#include <cstdio>
#include <cstring>

namespace dimoria::platform {
namespace {

// Ten minutes at 30 are 18000 numbers; nine of the ten minutes skip two, which leaves 17982. A
// minute that skips has 1800 - 2 = 1798.
constexpr std::uint32_t kDropFramesPer10Minutes = 17982;
constexpr std::uint32_t kDropFramesPerMinute = 1798;

bool validRate(std::uint8_t r) { return r <= 3; }

std::uint32_t framesPerDay(TimecodeRate rate) {
  if (rate == TimecodeRate::Fps2997Drop) return 24 * 6 * kDropFramesPer10Minutes;
  return 86400u * static_cast<std::uint32_t>(nominalFps(rate));
}

// Frame duration as a fraction: numerator / denominator milliseconds.
void frameFraction(TimecodeRate rate, std::uint64_t& num, std::uint64_t& den) {
  // The rate is 30000/1001 frames a second. Keeping the duration as a fraction stops a rounding
  // error from growing over the day.
  if (rate == TimecodeRate::Fps2997Drop) {
    num = 1001;
    den = 30;
  } else {
    num = 1000;
    den = static_cast<std::uint64_t>(nominalFps(rate));
  }
}

constexpr std::uint8_t kArtnetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};

}  // namespace

int nominalFps(TimecodeRate rate) {
  switch (rate) {
    case TimecodeRate::Fps24: return 24;
    case TimecodeRate::Fps25: return 25;
    default: return 30;
  }
}

const char* rateText(TimecodeRate rate) {
  switch (rate) {
    case TimecodeRate::Fps24: return "24";
    case TimecodeRate::Fps25: return "25";
    case TimecodeRate::Fps2997Drop: return "29.97";
    default: return "30";
  }
}

bool isValid(const Timecode& tc) {
  if (!validRate(static_cast<std::uint8_t>(tc.rate))) return false;
  if (tc.hours > 23 || tc.minutes > 59 || tc.seconds > 59) return false;
  if (tc.frames >= nominalFps(tc.rate)) return false;
  // These numbers are skipped at this rate: 00:01:00;00 does not exist, 00:01:00;02 and
  // 00:10:00;00 do.
  if (tc.rate == TimecodeRate::Fps2997Drop && tc.seconds == 0 && tc.frames < 2 &&
      tc.minutes % 10 != 0) {
    return false;
  }
  return true;
}

std::uint32_t frameNumber(const Timecode& tc) {
  const std::uint32_t fps = static_cast<std::uint32_t>(nominalFps(tc.rate));
  const std::uint32_t seconds = tc.hours * 3600u + tc.minutes * 60u + tc.seconds;
  std::uint32_t n = seconds * fps + tc.frames;
  if (tc.rate == TimecodeRate::Fps2997Drop) {
    const std::uint32_t minutes = tc.hours * 60u + tc.minutes;
    // Takes out two numbers for each minute begun, except every tenth: 00:01:00;02 is 1802 - 2 =
    // 1800, right after 00:00:59;29 at 1799.
    n -= 2 * (minutes - minutes / 10);
  }
  return n;
}

Timecode fromFrameNumber(std::uint32_t n, TimecodeRate rate) {
  n %= framesPerDay(rate);
  if (rate == TimecodeRate::Fps2997Drop) {
    const std::uint32_t tens = n / kDropFramesPer10Minutes;
    const std::uint32_t rest = n % kDropFramesPer10Minutes;
    n += 18 * tens;
    // Puts the skipped numbers back. The first minute of ten has 1800 frames, two more than the
    // others, hence rest - 2: 1799 adds nothing, 1800 adds 2 and becomes 00:01:00;02. The test for
    // rest > 1 keeps the unsigned subtraction from wrapping.
    if (rest > 1) n += 2 * ((rest - 2) / kDropFramesPerMinute);
  }
  const std::uint32_t fps = static_cast<std::uint32_t>(nominalFps(rate));
  Timecode tc;
  tc.rate = rate;
  tc.frames = static_cast<std::uint8_t>(n % fps);
  const std::uint32_t seconds = n / fps;
  tc.seconds = static_cast<std::uint8_t>(seconds % 60);
  tc.minutes = static_cast<std::uint8_t>((seconds / 60) % 60);
  tc.hours = static_cast<std::uint8_t>(seconds / 3600);
  return tc;
}

// A frame starts at the first whole millisecond at or after its exact
// start, so that fromMilliseconds(toMilliseconds(tc)) is tc.
std::uint64_t toMilliseconds(const Timecode& tc) {
  std::uint64_t num = 0, den = 1;
  frameFraction(tc.rate, num, den);
  // Rounds up. Frame 1 at 30 starts at 33.3 ms and gives 34, which converts back to 1; 33 would
  // convert back to 0.
  return (frameNumber(tc) * num + den - 1) / den;
}

Timecode fromMilliseconds(std::uint64_t ms, TimecodeRate rate) {
  std::uint64_t num = 0, den = 1;
  frameFraction(rate, num, den);
  // Reduced to one day while still 64 bits wide, because the cast would cut a large count to a
  // wrong frame.
  return fromFrameNumber(static_cast<std::uint32_t>((ms * den / num) % framesPerDay(rate)), rate);
}

std::uint32_t toTenths(const Timecode& tc) {
  return static_cast<std::uint32_t>(toMilliseconds(tc) / 100);
}

int frameMilliseconds(TimecodeRate rate) {
  std::uint64_t num = 0, den = 1;
  frameFraction(rate, num, den);
  // Rounded down: 41 at 24, 40 at 25, 33 at 30 and at 29.97.
  return static_cast<int>(num / den);
}

std::string formatTimecode(const Timecode& tc) {
  // The remainders by 100 hold each field to two digits, so the text is 11 characters and fits.
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", tc.hours % 100u, tc.minutes % 100u,
                tc.seconds % 100u, tc.rate == TimecodeRate::Fps2997Drop ? ';' : ':',
                tc.frames % 100u);
  return text;
}

std::optional<Timecode> parseTimecode(std::string_view text, TimecodeRate rate) {
  if (text.size() != 11) return std::nullopt;
  int fields[4] = {};
  for (int i = 0; i < 4; ++i) {
    const char hi = text[i * 3], lo = text[i * 3 + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return std::nullopt;
    fields[i] = (hi - '0') * 10 + (lo - '0');
    if (i < 3) {
      const char sep = text[i * 3 + 2];
      // A ';' is accepted before the frames at any rate; the rate comes from the argument, not
      // from the separator.
      if (sep != ':' && !(i == 2 && sep == ';')) return std::nullopt;
    }
  }
  Timecode tc{static_cast<std::uint8_t>(fields[0]), static_cast<std::uint8_t>(fields[1]),
              static_cast<std::uint8_t>(fields[2]), static_cast<std::uint8_t>(fields[3]), rate};
  if (!isValid(tc)) return std::nullopt;
  return tc;
}

std::array<std::uint8_t, kArtTimeCodeSize> encodeArtTimeCode(const Timecode& tc,
                                                             std::uint8_t streamId) {
  std::array<std::uint8_t, kArtTimeCodeSize> p{};
  std::memcpy(p.data(), kArtnetId, sizeof kArtnetId);
  // The operation code goes low byte first, the 14 after it high byte first. parseArtTimeCode
  // reads both pairs back the same way.
  p[8] = kArtnetOpTimeCode & 0xFF;
  p[9] = kArtnetOpTimeCode >> 8;
  p[10] = 0;
  p[11] = 14;
  p[13] = streamId;
  p[14] = tc.frames;
  p[15] = tc.seconds;
  p[16] = tc.minutes;
  p[17] = tc.hours;
  p[18] = static_cast<std::uint8_t>(tc.rate);
  return p;
}

std::optional<Timecode> parseArtTimeCode(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < kArtTimeCodeSize) return std::nullopt;
  if (std::memcmp(data, kArtnetId, sizeof kArtnetId) != 0) return std::nullopt;
  if ((data[8] | (data[9] << 8)) != kArtnetOpTimeCode) return std::nullopt;
  if (((data[10] << 8) | data[11]) < 14) return std::nullopt;
  // Checked on the raw byte, before it is cast to the enum.
  if (!validRate(data[18])) return std::nullopt;
  Timecode tc{data[17], data[16], data[15], data[14], static_cast<TimecodeRate>(data[18])};
  if (!isValid(tc)) return std::nullopt;
  return tc;
}

std::array<std::uint8_t, kMtcFullFrameSize> encodeMtcFullFrame(const Timecode& tc) {
  return {0xF0,
          0x7F,
          0x7F,
          0x01,
          0x01,
          static_cast<std::uint8_t>((static_cast<std::uint8_t>(tc.rate) << 5) | (tc.hours & 0x1F)),
          static_cast<std::uint8_t>(tc.minutes & 0x3F),
          static_cast<std::uint8_t>(tc.seconds & 0x3F),
          static_cast<std::uint8_t>(tc.frames & 0x1F),
          0xF7};
}

std::array<std::array<std::uint8_t, 2>, 8> encodeMtcQuarterFrames(const Timecode& tc) {
  // A data byte has 7 bits and 3 of them number the piece, so each field is split into a low
  // nibble and the bits above it. The last piece holds the rate above the top hour bit: hour 23
  // with rate number 3 gives 7 and 7.
  const std::uint8_t nibbles[8] = {
      static_cast<std::uint8_t>(tc.frames & 0x0F),
      static_cast<std::uint8_t>((tc.frames >> 4) & 0x01),
      static_cast<std::uint8_t>(tc.seconds & 0x0F),
      static_cast<std::uint8_t>((tc.seconds >> 4) & 0x03),
      static_cast<std::uint8_t>(tc.minutes & 0x0F),
      static_cast<std::uint8_t>((tc.minutes >> 4) & 0x03),
      static_cast<std::uint8_t>(tc.hours & 0x0F),
      static_cast<std::uint8_t>(((tc.hours >> 4) & 0x01) |
                                (static_cast<std::uint8_t>(tc.rate) << 1)),
  };
  std::array<std::array<std::uint8_t, 2>, 8> out{};
  for (int k = 0; k < 8; ++k) {
    out[k] = {0xF1, static_cast<std::uint8_t>((k << 4) | nibbles[k])};
  }
  return out;
}

void MtcReader::reset() {
  state_ = 0;
  sysex_.clear();
  nextPiece_ = -1;
  haveSequence_ = false;
}

// state_ is 0 when idle, 1 after F1 while its data byte is awaited, and 2 inside a SysEx.
std::vector<MtcValue> MtcReader::feed(const std::uint8_t* data, std::size_t size) {
  std::vector<MtcValue> out;
  for (std::size_t i = 0; data != nullptr && i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b >= 0xF8) continue;  // real-time bytes do not interrupt anything
    if (b & 0x80) {
      if (state_ == 2 && b == 0xF7) {
        sysexEnd(out);
        state_ = 0;
      } else if (b == 0xF0) {
        state_ = 2;
        sysex_.clear();
      } else {
        // A new status byte abandons an unfinished SysEx; what it had collected is cleared at the
        // next F0.
        state_ = b == 0xF1 ? 1 : 0;
      }
      continue;
    }
    if (state_ == 1) {
      quarterFrame(b, out);
      state_ = 0;
    } else if (state_ == 2) {
      // Timecode SysEx is short; a longer one is some other message.
      if (sysex_.size() < 16) sysex_.push_back(b);
    }
  }
  return out;
}

void MtcReader::quarterFrame(std::uint8_t data, std::vector<MtcValue>& out) {
  const int piece = data >> 4;
  if (piece == 0) nextPiece_ = 0;
  if (piece != nextPiece_) {
    nextPiece_ = -1;  // out of order: wait for the next piece 0
    return;
  }
  nibbles_[piece] = data & 0x0F;
  nextPiece_ = piece + 1;
  // Eight quarter frames span two frames, and the assembled time is that of its own piece 0. The
  // next piece 0 is thus 2 frames later and piece 4 is 3: after frame 10 come 12 and 13, one value
  // per frame.
  if ((piece == 0 || piece == 4) && haveSequence_) {
    const std::uint32_t n = frameNumber(assembled_) + (piece == 0 ? 2u : 3u);
    out.push_back({fromFrameNumber(n, assembled_.rate), false});
  }
  if (piece == 7) {
    Timecode tc;
    tc.frames = static_cast<std::uint8_t>(nibbles_[0] | ((nibbles_[1] & 0x01) << 4));
    tc.seconds = static_cast<std::uint8_t>(nibbles_[2] | ((nibbles_[3] & 0x03) << 4));
    tc.minutes = static_cast<std::uint8_t>(nibbles_[4] | ((nibbles_[5] & 0x03) << 4));
    tc.hours = static_cast<std::uint8_t>(nibbles_[6] | ((nibbles_[7] & 0x01) << 4));
    tc.rate = static_cast<TimecodeRate>((nibbles_[7] >> 1) & 0x03);
    // An invalid result also stops the values derived at pieces 0 and 4 until a full valid
    // sequence has been read.
    haveSequence_ = isValid(tc);
    if (haveSequence_) assembled_ = tc;
    nextPiece_ = -1;
  }
}

void MtcReader::sysexEnd(std::vector<MtcValue>& out) {
  // 7F <device> 01 01 hr mn sc fr
  if (sysex_.size() != 8 || sysex_[0] != 0x7F || sysex_[2] != 0x01 || sysex_[3] != 0x01) return;
  Timecode tc{static_cast<std::uint8_t>(sysex_[4] & 0x1F), sysex_[5], sysex_[6], sysex_[7],
              static_cast<TimecodeRate>((sysex_[4] >> 5) & 0x03)};
  if (!isValid(tc)) return;
  // A full frame sets a new position, so the quarter-frame sequence is forgotten; otherwise the
  // next piece 0 would report a time counted on from the old one.
  nextPiece_ = -1;
  haveSequence_ = false;
  out.push_back({tc, true});
}

}  // namespace dimoria::platform
