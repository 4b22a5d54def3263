/*
 * Checks the timecode conversions, the Art-Net packet and the MTC stream reader against fixed
 * values. Timecodes built by the tc helper are run through frame numbers, milliseconds and text,
 * and back. The Art-Net test compares a whole packet and then alters one byte at a time. The
 * reader tests feed encoded messages as a raw byte stream; a reader keeps its state from one feed
 * call to the next, so the order of those calls matters.
 */
#include "platform/protocols/timecode.h"

#include <gtest/gtest.h>

#include <vector>

namespace dimoria::platform {
namespace {

// The casts are needed because the braces in the return refuse to narrow an int to std::uint8_t.
// Nothing is range-checked here, so the isValid tests can build values such as hour 24.
Timecode tc(int h, int m, int s, int f, TimecodeRate r) {
  return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s),
          static_cast<std::uint8_t>(f), r};
}

TEST(Timecode, FrameNumbersAndRealTime) {
  struct Case {
    Timecode tc;
    std::uint32_t frame;
    // First whole millisecond at or after the frame's start, so that fromMilliseconds lands in the
    // same frame again. At 29.97, frame 1800 starts at 1800 * 1001 / 30 = 60060 exactly, while
    // frame 17982 starts at 599999.4 and becomes 600000.
    std::uint64_t ms;
  };
  const Case cases[] = {
      {tc(0, 0, 1, 0, TimecodeRate::Fps25), 25, 1000},
      {tc(0, 0, 0, 1, TimecodeRate::Fps24), 1, 42},  // 41.67 ms, first whole ms after it
      {tc(1, 0, 0, 0, TimecodeRate::Fps30), 108000, 3600000},
      // Drop frame: 00:01:00;02 follows 00:00:59;29.
      {tc(0, 1, 0, 2, TimecodeRate::Fps2997Drop), 1800, 60060},
      {tc(0, 10, 0, 0, TimecodeRate::Fps2997Drop), 17982, 600000},
      {tc(1, 0, 0, 0, TimecodeRate::Fps2997Drop), 107892, 3599997},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(formatTimecode(c.tc));
    EXPECT_EQ(frameNumber(c.tc), c.frame);
    EXPECT_EQ(fromFrameNumber(c.frame, c.tc.rate), c.tc);
    EXPECT_EQ(toMilliseconds(c.tc), c.ms);
    EXPECT_EQ(toTenths(c.tc), c.ms / 100);
    EXPECT_EQ(fromMilliseconds(c.ms, c.tc.rate), c.tc);
  }
}

TEST(Timecode, DropFrameSkipsTheFirstTwoFramesOfMostMinutes) {
  // 00:00:59;29 is frame 59 * 30 + 29 = 1799, so frame 1800 gets the label 00:01:00;02. Labels are
  // skipped, not frames.
  EXPECT_EQ(fromFrameNumber(frameNumber(tc(0, 0, 59, 29, TimecodeRate::Fps2997Drop)) + 1,
                            TimecodeRate::Fps2997Drop),
            tc(0, 1, 0, 2, TimecodeRate::Fps2997Drop));
  EXPECT_FALSE(isValid(tc(0, 1, 0, 0, TimecodeRate::Fps2997Drop)));
  EXPECT_FALSE(isValid(tc(0, 1, 0, 1, TimecodeRate::Fps2997Drop)));
  EXPECT_TRUE(isValid(tc(0, 10, 0, 0, TimecodeRate::Fps2997Drop)));
  EXPECT_TRUE(isValid(tc(0, 1, 0, 0, TimecodeRate::Fps30)));
  // Every frame number of a day round-trips through the timecode.
  for (std::uint32_t n = 0; n < 2589408; n += 997) {
    // Ten drop-frame minutes hold 18000 - 9 * 2 = 17982 frames, so a day holds 144 * 17982 =
    // 2589408. The step of 997 samples that range.
    const Timecode t = fromFrameNumber(n, TimecodeRate::Fps2997Drop);
    ASSERT_TRUE(isValid(t)) << n;
    ASSERT_EQ(frameNumber(t), n);
    ASSERT_EQ(fromMilliseconds(toMilliseconds(t), t.rate), t);
  }
}

TEST(Timecode, RangesAndText) {
  EXPECT_FALSE(isValid(tc(24, 0, 0, 0, TimecodeRate::Fps25)));
  EXPECT_FALSE(isValid(tc(0, 60, 0, 0, TimecodeRate::Fps25)));
  EXPECT_FALSE(isValid(tc(0, 0, 60, 0, TimecodeRate::Fps25)));
  EXPECT_FALSE(isValid(tc(0, 0, 0, 25, TimecodeRate::Fps25)));
  EXPECT_TRUE(isValid(tc(0, 0, 0, 29, TimecodeRate::Fps30)));
  EXPECT_FALSE(isValid(tc(0, 0, 0, 24, TimecodeRate::Fps24)));

  EXPECT_EQ(formatTimecode(tc(1, 2, 3, 4, TimecodeRate::Fps25)), "01:02:03:04");
  EXPECT_EQ(formatTimecode(tc(1, 2, 3, 4, TimecodeRate::Fps2997Drop)), "01:02:03;04");
  EXPECT_EQ(parseTimecode("01:02:03:04", TimecodeRate::Fps25), tc(1, 2, 3, 4, TimecodeRate::Fps25));
  EXPECT_EQ(parseTimecode("00:10:00;00", TimecodeRate::Fps2997Drop),
            tc(0, 10, 0, 0, TimecodeRate::Fps2997Drop));
  // Covers a missing digit, wrong separators, letters and a trailing space, but also well-formed
  // text out of range: at 25 fps the frames end at 24, so "01:02:03:25" must fail.
  for (const char* bad : {"", "1:02:03:04", "01:02:03:25", "01-02-03-04", "01:02;03:04",
                          "aa:00:00:00", "24:00:00:00", "01:02:03:04 "}) {
    EXPECT_FALSE(parseTimecode(bad, TimecodeRate::Fps25)) << bad;
  }
}

TEST(ArtTimeCode, RoundTripAndRejects) {
  const Timecode t = tc(10, 20, 30, 12, TimecodeRate::Fps2997Drop);
  const auto packet = encodeArtTimeCode(t, 3);
  const std::vector<std::uint8_t> expected = {'A', 'r', 't', '-', 'N', 'e', 't', 0,  0x00, 0x97,
                                              0,   14,  0,   3,   12,  30,  20,  10, 2};
  EXPECT_EQ(std::vector<std::uint8_t>(packet.begin(), packet.end()), expected);
  EXPECT_EQ(parseArtTimeCode(packet.data(), packet.size()), t);

  // Works on a fresh copy of the good packet each time, so a rejection can only come from the one
  // changed byte.
  auto bad = [&](int index, std::uint8_t value) {
    auto p = packet;
    p[index] = value;
    return parseArtTimeCode(p.data(), p.size());
  };
  EXPECT_FALSE(bad(9, 0x50));  // ArtDmx
  EXPECT_FALSE(bad(11, 13));   // protocol version
  EXPECT_FALSE(bad(18, 4));    // rate type
  EXPECT_FALSE(bad(17, 24));   // hours
  EXPECT_FALSE(bad(14, 30));   // frames at 29.97
  EXPECT_FALSE(bad(0, 'a'));   // id
  EXPECT_FALSE(parseArtTimeCode(packet.data(), packet.size() - 1));
  // With size 0 the length has to be checked before the data is touched, since the pointer is
  // null.
  EXPECT_FALSE(parseArtTimeCode(nullptr, 0));
}

std::vector<std::uint8_t> quarterFrameBytes(const Timecode& t) {
  std::vector<std::uint8_t> bytes;
  for (const auto& m : encodeMtcQuarterFrames(t)) bytes.insert(bytes.end(), m.begin(), m.end());
  return bytes;
}

TEST(MtcReader, QuarterFramesGiveEveryFrameAfterOneSequence) {
  MtcReader reader;
  std::vector<Timecode> got;
  // Running code: a sequence starts on every second frame.
  Timecode t = tc(0, 59, 59, 20, TimecodeRate::Fps25);
  for (int k = 0; k < 4; ++k) {
    auto bytes = quarterFrameBytes(t);
    // Index 3 is the data byte of the second message, so the clock byte falls between an F1 and
    // its data and must not end the pending message.
    bytes.insert(bytes.begin() + 3, 0xF8);  // a clock byte in the middle
    for (const MtcValue& v : reader.feed(bytes.data(), bytes.size())) {
      EXPECT_FALSE(v.fullFrame);
      got.push_back(v.tc);
    }
    // Eight quarter frames span two frames, so the next sequence describes the timecode two frames
    // on.
    t = fromFrameNumber(frameNumber(t) + 2, t.rate);
  }
  // Nothing until one sequence is whole; then the frame at each piece 0 and 4.
  const std::vector<Timecode> expected = {
      tc(0, 59, 59, 22, TimecodeRate::Fps25), tc(0, 59, 59, 23, TimecodeRate::Fps25),
      tc(0, 59, 59, 24, TimecodeRate::Fps25), tc(1, 0, 0, 0, TimecodeRate::Fps25),
      tc(1, 0, 0, 1, TimecodeRate::Fps25),    tc(1, 0, 0, 2, TimecodeRate::Fps25)};
  // The first sequence gives nothing; each of the other three gives two values, six in all.
  EXPECT_EQ(got, expected);
}

TEST(MtcReader, FullFrameAndBrokenInput) {
  MtcReader reader;
  const Timecode t = tc(23, 59, 58, 28, TimecodeRate::Fps2997Drop);
  const auto full = encodeMtcFullFrame(t);
  EXPECT_EQ(full[5], (2 << 5) | 23);
  auto values = reader.feed(full.data(), full.size());
  ASSERT_EQ(values.size(), 1u);
  EXPECT_TRUE(values[0].fullFrame);
  EXPECT_EQ(values[0].tc, t);

  // Out-of-order pieces never make a sequence; a note-on between quarter
  // frames is skipped; a SysEx of another kind or cut short gives nothing.
  std::vector<std::uint8_t> bytes = quarterFrameBytes(tc(0, 0, 1, 0, TimecodeRate::Fps25));
  // Exchanges the data bytes of pieces 2 and 3, so the pieces arrive as 0, 1, 3, 2.
  std::swap(bytes[5], bytes[7]);
  const std::vector<std::uint8_t> noise = {0x90, 0x40, 0x7F, 0xF0, 0x7E, 0x7F, 0x06, 0x01,
                                           0xF7, 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0xF1};
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  // The noise ends in a lone F1, cut off by the F1 that opens this sequence. The sequence itself
  // is whole, but its first value would need a following piece 0, so the result stays empty.
  const auto again = quarterFrameBytes(tc(0, 0, 1, 2, TimecodeRate::Fps25));
  bytes.insert(bytes.end(), again.begin(), again.end());
  EXPECT_TRUE(reader.feed(bytes.data(), bytes.size()).empty());
  // An invalid full frame (frame 30 at 25 fps) is dropped.
  auto invalid = encodeMtcFullFrame(tc(0, 0, 0, 0, TimecodeRate::Fps25));
  invalid[8] = 30;
  EXPECT_TRUE(reader.feed(invalid.data(), invalid.size()).empty());
}

}  // namespace
}  // namespace dimoria::platform
