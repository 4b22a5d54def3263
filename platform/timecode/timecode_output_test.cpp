/*
 * Runs the timecode senders in real time against the console's own timecode inputs and compares
 * what comes back. The Art-Net test goes over loopback UDP, the MIDI test through a FIFO that
 * stands in for a raw MIDI device. Both open the input before the output, start the clock with
 * setClock, and read decoded values through collect(). Frames are compared by frame number, so the
 * checks do not depend on when a frame arrived. The last test covers destinations that cannot be
 * opened.
 */
#include "platform/timecode/timecode_output.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/dmx/dmx_test_support.h"
#include "platform/timecode/artnet_timecode_input.h"
#include "platform/timecode/mtc_input.h"

namespace dimoria::platform {
namespace {

using namespace std::chrono_literals;

// Polls take() until `count` values are in or 3 s have passed, so a silent sender gives a short
// result instead of a hang; callers check the size before they index. The 5 ms poll is much
// shorter than a frame (about 33 ms at 30 fps), so a pass normally adds one value at most.
std::vector<TimecodeValue> collect(TimecodeInput& input, std::size_t count) {
  std::vector<TimecodeValue> got;
  // The steady clock keeps the deadline right when the wall clock is set during the test.
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    for (const auto& v : input.take()) got.push_back(v);
    std::this_thread::sleep_for(5ms);
  }
  return got;
}

// The run's clock at 10 s goes out as consecutive frames from 00:00:10:00,
// decoded by the console's own input and named ArtTimeCode by tshark.
TEST(TimecodeOutput, ArtnetFramesDecodeBackAndTsharkKnowsThem) {
  ArtnetTimecodeOptions in;
  // Port 0 lets the system pick a free port, so parallel runs do not collide; the real number is
  // known only after open().
  in.port = 0;
  in.bindAddress = "127.0.0.1";
  ArtnetTimecodeInput input(in);
  ASSERT_TRUE(input.open()) << input.error();
  const int port = input.boundPort();

  // The capture starts before the output exists, so the first packets cannot be missed. Without
  // tshark the test still checks the decoding by the input.
  testing::Capture capture;
  const bool tshark = testing::haveProgram("tshark");
  if (tshark) {
    capture.toPortOnly = true;
    ASSERT_TRUE(
        capture.start(port, 5, {"-d", "udp.port==" + std::to_string(port) + ",artnet"},
                      {"artnet.header.opcode", "artnet.header.protver", "artnet.time_code"}))
        << capture.errors();
  }
  ArtnetTimecodeOutput output(TimecodeRate::Fps30, {"127.0.0.1"}, "",
                              static_cast<std::uint16_t>(port));
  ASSERT_TRUE(output.open()) << output.error();
  // 10000 ms at 30 fps is frame 300, which is 00:00:10:00. The stamp must come from monotonicMs(),
  // because the thread carries the clock on from it.
  output.setClock(true, 10000, TimecodeOutput::monotonicMs());
  // Twenty frames at 30 fps take about 0.67 s, well inside the 3 s limit.
  const auto got = collect(input, 20);
  output.setClock(false, 0, 0);
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(got[0].tc, (Timecode{0, 0, 10, 0, TimecodeRate::Fps30}));
  for (std::size_t i = 1; i < got.size(); ++i) {
    // Frame numbers make "one later" plain arithmetic: the twenty values run from 300 to 319
    // without a gap or a repeat.
    EXPECT_EQ(frameNumber(got[i].tc), frameNumber(got[i - 1].tc) + 1) << i;
  }
  // Stopped: nothing more goes out, and the thread sleeps until a start.
  std::this_thread::sleep_for(100ms);
  // Read after the pause above, so a frame that was under way when the clock stopped is already
  // counted.
  const auto sent = output.framesSent();
  // At 30 fps a thread that kept to its frame deadlines would wake about nine times in 300 ms. One
  // wake-up is allowed for chance, so polling would fail here.
  const auto wakeUps = testing::wakeUpsOver("dmr-tc-out", 300ms);
  EXPECT_EQ(output.framesSent(), sent);
  ASSERT_TRUE(wakeUps);
  EXPECT_LE(*wakeUps, 1);
  const auto before = std::chrono::steady_clock::now();
  // The thread is waiting for a clock at this point, so close() has to wake it before it can end
  // it.
  output.close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the stopped thread missed the close";
  if (tshark) {
    const auto lines = capture.finish(5s);
    ASSERT_EQ(lines.size(), 5u) << capture.errors();
    for (const auto& fields : lines) {
      // Keeps the two index accesses below in range if a packet was decoded only in part.
      ASSERT_GE(fields.size(), 2u);
      // Fields come in the order asked for at the start: 0x9700 is the OpTimeCode opcode, 14 the
      // Art-Net protocol version.
      EXPECT_EQ(fields[0], "0x9700");
      EXPECT_EQ(fields[1], "14");
    }
  }
}

// Sends MTC from one hour on through a FIFO and expects a full-frame message first, then values
// that follow each other by one frame.
TEST(TimecodeOutput, MtcQuarterFramesAfterAFullFrameDecodeBack) {
  // mkdtemp writes the final name into this array, so it cannot be a string literal pointer.
  char pattern[] = "/tmp/tcout-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/mtc";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  MtcInput input(MidiKind::Raw, path);
  // The reader comes first: opening a FIFO for writing with no reader blocks, or fails with ENXIO
  // when non-blocking.
  ASSERT_TRUE(input.open()) << input.error();
  MtcOutput output(TimecodeRate::Fps25, MidiKind::Raw, path);
  ASSERT_TRUE(output.open()) << output.error();
  output.setClock(true, 3600000, TimecodeOutput::monotonicMs());  // 01:00:00:00
  const auto got = collect(input, 8);
  output.close();
  input.close();
  // Cleaned up before the assertions, since a failing ASSERT leaves the test at once and would
  // leave the directory behind.
  std::filesystem::remove_all(pattern);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_TRUE(got[0].fullFrame);
  EXPECT_EQ(got[0].tc, (Timecode{1, 0, 0, 0, TimecodeRate::Fps25}));
  // Starts at 2, so the step from the full-frame message to the first value after it is left open;
  // from there on each value must be one frame later.
  for (std::size_t i = 2; i < got.size(); ++i) {
    EXPECT_FALSE(got[i].fullFrame);
    EXPECT_EQ(frameNumber(got[i].tc), frameNumber(got[i - 1].tc) + 1) << i;
  }
}

// open() itself must report the failure, and the error text must contain the target that was
// given, so the user can tell which setting is wrong.
TEST(TimecodeOutput, MissingDestinationsAreErrors) {
  MtcOutput mtc(TimecodeRate::Fps25, MidiKind::Raw, "/nonexistent/midi");
  EXPECT_FALSE(mtc.open());
  EXPECT_NE(mtc.error().find("/nonexistent/midi"), std::string::npos);
  ArtnetTimecodeOutput artnet(TimecodeRate::Fps25, {"stage"}, "");
  EXPECT_FALSE(artnet.open());
  EXPECT_NE(artnet.error().find("stage"), std::string::npos);
}

}  // namespace
}  // namespace dimoria::platform
