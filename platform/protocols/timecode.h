// SMPTE timecode as values and as bytes: the value type with its frame
// rates (29.97 is drop frame), Art-Net OpTimeCode packets and MIDI Time
// Code (quarter frames and full-frame SysEx), encoded and parsed without
// sockets or devices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dimoria::platform {

// The rate codes are the same in Art-Net (Type) and MTC (rate bits).
enum class TimecodeRate : std::uint8_t {
  Fps24 = 0,
  Fps25 = 1,
  Fps2997Drop = 2,
  Fps30 = 3,
};

struct Timecode {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t frames = 0;
  TimecodeRate rate = TimecodeRate::Fps25;
  bool operator==(const Timecode&) const = default;
};

// Frames counted in one nominal second: 24, 25, 30, 30.
int nominalFps(TimecodeRate rate);
// "24", "25", "29.97" or "30".
const char* rateText(TimecodeRate rate);
// Inside 24 hours, each field in range; drop frame also skips frames 0 and 1
// of every minute that is not a tenth minute.
bool isValid(const Timecode& tc);
// Frames since 00:00:00:00 (drop-frame numbers skipped).
std::uint32_t frameNumber(const Timecode& tc);
// The timecode of frame `n` (taken modulo 24 hours).
Timecode fromFrameNumber(std::uint32_t n, TimecodeRate rate);
// Real time since 00:00:00:00 of the frame's start, in milliseconds
// (29.97 runs at 30000/1001 frames a second).
std::uint64_t toMilliseconds(const Timecode& tc);
// The frame that is running at `ms` since 00:00:00:00.
Timecode fromMilliseconds(std::uint64_t ms, TimecodeRate rate);
// Real time in tenths of a second, rounded down.
std::uint32_t toTenths(const Timecode& tc);
// Milliseconds of one frame, rounded down (41, 40, 33, 33).
int frameMilliseconds(TimecodeRate rate);
// "HH:MM:SS:FF", with ';' before the frames for drop frame.
std::string formatTimecode(const Timecode& tc);
// "HH:MM:SS:FF" (or ';' before FF) at `rate`; nullopt when malformed or
// out of range.
std::optional<Timecode> parseTimecode(std::string_view text, TimecodeRate rate);

// ---- Art-Net OpTimeCode ----
inline constexpr std::uint16_t kArtnetOpTimeCode = 0x9700;
inline constexpr std::size_t kArtTimeCodeSize = 19;

std::array<std::uint8_t, kArtTimeCodeSize> encodeArtTimeCode(const Timecode& tc,
                                                             std::uint8_t streamId = 0);
// nullopt for other op-codes, protocol versions below 14, short packets, an
// unknown rate type and fields out of range.
std::optional<Timecode> parseArtTimeCode(const std::uint8_t* data, std::size_t size);

// ---- MIDI Time Code ----
inline constexpr std::size_t kMtcFullFrameSize = 10;

// F0 7F 7F 01 01 hr mn sc fr F7 (device 7F: all call).
std::array<std::uint8_t, kMtcFullFrameSize> encodeMtcFullFrame(const Timecode& tc);
// The eight quarter-frame messages (F1 0n .. F1 7n) that describe `tc`,
// sent over the two frames that start with `tc`.
std::array<std::array<std::uint8_t, 2>, 8> encodeMtcQuarterFrames(const Timecode& tc);

// A timecode value taken from the MIDI byte stream.
struct MtcValue {
  Timecode tc;
  bool fullFrame = false;  // a full-frame message (a locate), not running code
};

// Reads a MIDI byte stream and gives the timecode it carries. Quarter
// frames count only in order; after a complete sequence of eight, the
// frames that start with each following piece 0 and piece 4 are given (the
// sequence describes the frame two frames back). Real-time bytes may come
// anywhere; other messages and broken SysEx are skipped.
class MtcReader {
 public:
  // Every value the bytes complete, in order.
  std::vector<MtcValue> feed(const std::uint8_t* data, std::size_t size);
  void reset();

 private:
  void quarterFrame(std::uint8_t data, std::vector<MtcValue>& out);
  void sysexEnd(std::vector<MtcValue>& out);

  // The stream state: 0 none, 1 after F1, 2 inside SysEx.
  int state_ = 0;
  std::vector<std::uint8_t> sysex_;
  std::array<std::uint8_t, 8> nibbles_{};
  int nextPiece_ = -1;  // the piece expected next; -1 until a piece 0
  bool haveSequence_ = false;
  Timecode assembled_{};
};

}  // namespace dimoria::platform
