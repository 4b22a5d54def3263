/*
 * Drives the Art-Net, MTC and LTC inputs end to end, over loopback UDP, FIFOs and WAV files in a
 * temporary directory. A test opens an input, feeds its source from outside and reads the decoded
 * values back, mostly through collect(), which polls the input's queue. Some tests also count how
 * often a receiving thread wakes while idle, so a change that makes it poll shows up as a failure.
 */
#include "platform/timecode/timecode_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/dmx/dmx_test_support.h"
#include "platform/dmx/udp_socket.h"
#include "platform/timecode/artnet_timecode_input.h"
#include "platform/timecode/ltc_input.h"
#include "platform/timecode/ltc_wav.h"
#include "platform/timecode/mtc_input.h"

namespace dimoria::platform {
namespace {

using namespace std::chrono_literals;

Timecode tc(int h, int m, int s, int f, TimecodeRate r = TimecodeRate::Fps25) {
  return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s),
          static_cast<std::uint8_t>(f), r};
}

// A directory of the test's own, removed with what is in it.
struct TempDir {
  std::string dir;
  TempDir() {
    // mkdtemp() replaces the X's in place, so the pattern itself becomes the name. On failure
    // `dir` stays empty and the destructor removes nothing.
    std::string pattern =
        (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/tc-XXXXXX");
    dir = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }
};

// Takes values until `count` have come or `limit` has passed.
std::vector<TimecodeValue> collect(TimecodeInput& input, std::size_t count,
                                   std::chrono::milliseconds limit = 3000ms) {
  std::vector<TimecodeValue> got;
  const auto end = std::chrono::steady_clock::now() + limit;
  // Each take() empties the queue, so more than `count` values can come back. When fewer arrive,
  // the whole limit is spent and the caller gets what there is.
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    for (const auto& v : input.take()) got.push_back(v);
    std::this_thread::sleep_for(5ms);
  }
  return got;
}

TEST(ArtnetTimecodeInput, TakesOpTimeCodeFromAllowedLoopbackSenders) {
  ArtnetTimecodeOptions o;
  // Port 0 lets the system choose a free port, which boundPort() reports, so test runs side by
  // side do not collide.
  o.port = 0;
  o.bindAddress = "127.0.0.1";
  ArtnetTimecodeInput input(o);
  ASSERT_TRUE(input.open()) << input.error();
  std::atomic<int> wakes{0};
  input.setWake([&] { ++wakes; });
  UdpSender sender;
  ASSERT_TRUE(sender.open({*udpEndpoint("127.0.0.1", input.boundPort())}));
  const auto packet = encodeArtTimeCode(tc(1, 2, 3, 4));
  sender.sendToAll(packet.data(), packet.size());
  const std::uint8_t junk[] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0, 14};
  sender.sendToAll(junk, sizeof junk);  // cut short: dropped
  // A valid packet after the short one shows that the input goes on receiving past a drop.
  const auto second = encodeArtTimeCode(tc(1, 2, 3, 5));
  sender.sendToAll(second.data(), second.size());
  const auto got = collect(input, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].tc, tc(1, 2, 3, 4));
  EXPECT_EQ(got[1].tc, tc(1, 2, 3, 5));
  // `wakes` is declared after `input` and destroyed before it, so the callback that refers to it
  // is cleared first.
  input.setWake({});
  EXPECT_GE(wakes.load(), 2);
  input.close();
}

TEST(ArtnetTimecodeInput, SendersOutsideTheAllowListAreNotHeard) {
  ArtnetTimecodeOptions o;
  o.port = 0;
  o.bindAddress = "127.0.0.1";
  o.allow = {"127.0.0.2"};
  ArtnetTimecodeInput input(o);
  ASSERT_TRUE(input.open()) << input.error();
  UdpSender sender;
  ASSERT_TRUE(sender.open({*udpEndpoint("127.0.0.1", input.boundPort())}));
  const auto packet = encodeArtTimeCode(tc(0, 0, 1, 0));
  for (int i = 0; i < 3; ++i) sender.sendToAll(packet.data(), packet.size());
  // Here the limit always runs out when the test passes, so it is kept short.
  EXPECT_TRUE(collect(input, 1, 300ms).empty());
  // Two drops wait for the minute's report; the thread sleeps until then.
  const auto wakeUps = testing::wakeUpsOver("dmr-timecode", 500ms);
  ASSERT_TRUE(wakeUps);
  // One wake-up in 500 ms tells a sleeping thread from a polling one: a 10 ms poll would wake
  // about 50 times.
  EXPECT_LE(*wakeUps, 1);
  const auto before = std::chrono::steady_clock::now();
  input.close();
  // The close has to interrupt the long sleep, not wait for it to end.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

// With the Art-Net input on the port, the code comes through the board's
// socket and allowed senders; its DMX input goes on as before.
TEST(ArtnetTimecodeInput, ThroughTheArtnetInputOfTheBoard) {
  ArtnetTimecodeOptions via;
  via.viaBoard = true;
  ArtnetTimecodeInput input(via);
  ASSERT_TRUE(input.open());
  for (const char* allowed : {"127.0.0.1", "127.0.0.2"}) {
    SCOPED_TRACE(allowed);
    ArtnetOptions o;
    o.input = true;
    o.inputUniverse = 1;
    o.inputAddress = "127.0.0.1";
    o.inputPort = 0;
    o.inputAllow = {allowed};
    o.timecodeTap = &input;
    // The board holds a pointer to `input`; living inside the loop, it is gone before the input
    // is.
    ArtnetBoard board(o);
    ASSERT_TRUE(board.open()) << board.error();
    UdpSender sender;
    ASSERT_TRUE(sender.open({*udpEndpoint("127.0.0.1", board.inputPort())}));
    const auto packet = encodeArtTimeCode(tc(0, 1, 2, 3));
    sender.sendToAll(packet.data(), packet.size());
    std::uint8_t levels[512] = {};
    levels[0] = 77;
    const auto dmx = encodeArtDmx(1, 1, levels);
    sender.sendToAll(dmx.data(), dmx.size());
    // The refused round has to wait out its limit, so it gets 300 ms; the accepted one returns as
    // soon as the value is there.
    const auto got = collect(input, 1, std::string(allowed) == "127.0.0.1" ? 3000ms : 300ms);
    if (std::string(allowed) == "127.0.0.1") {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].tc, tc(0, 1, 2, 3));
      const auto end = std::chrono::steady_clock::now() + 3s;
      // The DMX packet was sent after the timecode and may still be on its way when collect()
      // returns, so it gets a wait of its own.
      while (board.readFreshness() == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
      }
      EXPECT_GT(board.readFreshness(), 0);
    } else {
      EXPECT_TRUE(got.empty());  // a sender the input does not allow
    }
    board.close();
  }
}

TEST(ArtnetTimecodeInput, ThroughTheBoardsTapWithoutASocket) {
  ArtnetTimecodeOptions o;
  o.viaBoard = true;
  ArtnetTimecodeInput input(o);
  ASSERT_TRUE(input.open());
  const auto packet = encodeArtTimeCode(tc(0, 10, 0, 0, TimecodeRate::Fps30));
  static_cast<ArtnetTimecodeTap&>(input).timecodePacket(packet.data(), packet.size());
  // take() without waiting: the packet is handed in on this thread, and the value must be queued
  // when the call returns.
  const auto got = input.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tc.rate, TimecodeRate::Fps30);
}

TEST(MtcInput, QuarterFramesAndFullFramesThroughAFifoWhoseWriterComesAndGoes) {
  TempDir dir;
  const std::string path = dir.file("mtc");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  MtcInput input(MidiKind::Raw, path);
  ASSERT_TRUE(input.open()) << input.error();
  {
    // Opening a FIFO for writing blocks until it has a reader; the input opened its end in open(),
    // so this returns.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Three sequences of running code from 00:00:10:00.
    for (int k = 0; k < 3; ++k) {
      // Sequences start at frames 0, 2 and 4, each of eight two-byte messages, because one MTC
      // sequence spans two frames.
      for (const auto& m : encodeMtcQuarterFrames(tc(0, 0, 10, 2 * k))) {
        ASSERT_EQ(::write(fd, m.data(), m.size()), 2);
      }
    }
    ::close(fd);
  }
  auto got = collect(input, 4);
  ASSERT_EQ(got.size(), 4u);
  // The first sequence names :00, but its eight messages take two frames to send, so the code has
  // reached :02 when it is complete. The fourth value is then :05.
  EXPECT_EQ(got[0].tc, tc(0, 0, 10, 2));
  EXPECT_EQ(got[3].tc, tc(0, 0, 10, 5));
  EXPECT_FALSE(got[0].fullFrame);

  // A new writer after the first went away is heard too; meanwhile the
  // FIFO, opened again, waits for it without waking.
  const auto wakeUps = testing::wakeUpsOver("dmr-mtc", 300ms);
  ASSERT_TRUE(wakeUps);
  EXPECT_LE(*wakeUps, 1);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const auto full = encodeMtcFullFrame(tc(0, 5, 0, 0));
  ASSERT_EQ(::write(fd, full.data(), full.size()), static_cast<ssize_t>(full.size()));
  got = collect(input, 1);
  ::close(fd);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].fullFrame);
  EXPECT_EQ(got[0].tc, tc(0, 5, 0, 0));
  input.close();
}

// A device that goes away is looked for again once a second, and heard
// again when it is back.
TEST(MtcInput, AVanishedDeviceIsLookedForOnceASecond) {
  TempDir dir;
  const std::string path = dir.file("mtc");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  MtcInput input(MidiKind::Raw, path);
  ASSERT_TRUE(input.open()) << input.error();
  // Sends one full frame and makes the device vanish. A non-blocking open for writing fails while
  // the FIFO has no reader, and the input may pause a second between tries, so 5 s leaves room for
  // several. The path is unlinked before the descriptor is closed: otherwise the reader would see
  // the end of data, open the same FIFO again at once and never reach its slow retry.
  auto writeFullFrame = [&](const Timecode& code) {
    // Non-blocking, tried again until the reader has the FIFO open.
    int fd = -1;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    if (fd < 0) return false;
    const auto full = encodeMtcFullFrame(code);
    const bool written = ::write(fd, full.data(), full.size()) == static_cast<ssize_t>(full.size());
    ::unlink(path.c_str());  // gone before the reader sees the writer leave
    ::close(fd);
    return written;
  };
  ASSERT_TRUE(writeFullFrame(tc(0, 1, 0, 0)));
  ASSERT_EQ(collect(input, 1).size(), 1u);
  const auto wakeUps = testing::wakeUpsOver("dmr-mtc", 500ms);
  ASSERT_TRUE(wakeUps);
  // Retries are 1000 ms apart, so at most one falls into the 500 ms measured.
  EXPECT_LE(*wakeUps, 1) << "looked for the device more than once a second";

  // A new FIFO under the old name plays the returning device; the next retry opens it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  ASSERT_TRUE(writeFullFrame(tc(0, 2, 0, 0)));
  const auto got = collect(input, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tc, tc(0, 2, 0, 0));
  input.close();
}

TEST(MtcInput, MissingDeviceIsAnError) {
  MtcInput input(MidiKind::Raw, "/nonexistent/midi");
  EXPECT_FALSE(input.open());
  // The message has to name the path, so a user can see which device is missing.
  EXPECT_NE(input.error().find("/nonexistent/midi"), std::string::npos);
}

TEST(LtcInput, WavFilesAt25AndDropFrameDecodeToConsecutiveFrames) {
  TempDir dir;
  for (TimecodeRate rate : {TimecodeRate::Fps25, TimecodeRate::Fps2997Drop}) {
    SCOPED_TRACE(rateText(rate));
    // Across a minute boundary, where drop frame skips two numbers.
    const Timecode first = tc(0, 0, 59, 20, rate);
    const std::string path = dir.file(std::string("ltc") + rateText(rate) + ".wav");
    // At 25 fps the 20 frames run from 0:59:20 to 1:00:14; in drop frame, from 0:59:20 to 1:00:11,
    // since :00 and :01 of the new minute do not exist.
    ASSERT_TRUE(testing::writeLtcWav(path, first, 20));
    LtcInput input(path, true, TimecodeFps::Auto);
    ASSERT_TRUE(input.open()) << input.error();
    const auto got = collect(input, 20);
    // Up to two frames may be missing, but those that come must follow each other without a gap.
    ASSERT_GE(got.size(), 18u);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].tc.rate, rate);
      if (i > 0) {
        // Compared by frame count, not by digits: in drop frame 0:59:29 is number 1799 and 1:00:02
        // is 1800, so the skipped numbers are no gap.
        EXPECT_EQ(frameNumber(got[i].tc), frameNumber(got[i - 1].tc) + 1) << i;
      }
    }
    if (rate == TimecodeRate::Fps2997Drop) {
      bool skipped = false;
      // Finding 1:00:02 proves that the decoded run really crossed the minute.
      for (const auto& v : got) skipped |= v.tc == tc(0, 1, 0, 2, rate);
      EXPECT_TRUE(skipped);
    }
  }
}

TEST(LtcInput, NotAWavFile) {
  TempDir dir;
  const std::string path = dir.file("x.wav");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The first twelve bytes have the shape of a WAV header, so the input must look past them to
    // refuse the file.
    std::fputs("RIFF....WAVEjunk", f);
    std::fclose(f);
  }
  LtcInput input(path, true, TimecodeFps::Auto);
  EXPECT_FALSE(input.open());
  EXPECT_NE(input.error().find(path), std::string::npos);
}

}  // namespace
}  // namespace dimoria::platform
