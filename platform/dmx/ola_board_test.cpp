// The OLA board against a real olad started for the test.
#include "platform/dmx/ola_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/dmx/dmx_test_support.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"

namespace dimoria::platform {
namespace {

using namespace testing;

class OlaBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveProgram("olad")) GTEST_SKIP() << "olad is not installed (Debian package ola)";
    ASSERT_TRUE(olad.start()) << olad.log();
    ASSERT_TRUE(olad.patchDummyOutput(kOut)) << olad.log();
  }

  OlaOptions options() const {
    OlaOptions o;
    o.output = true;
    o.input = true;
    o.outputUniverse = kOut;
    o.inputUniverse = kIn;
    o.rpcPort = static_cast<std::uint16_t>(olad.rpcPort());
    return o;
  }

  // Writes a frame as one tick would and waits until olad shows it.
  bool frameReaches(OlaBoard& board, std::uint8_t seed, std::chrono::milliseconds timeout) {
    std::uint8_t frame[512];
    for (int i = 0; i < 512; ++i) frame[i] = static_cast<std::uint8_t>(i + seed);
    std::vector<int> want(frame, frame + 512);
    board.writeOutputLevels(frame);
    board.tickDone();
    return waitFor([&] { return olad.levels(kOut) == want; }, timeout);
  }

  static constexpr int kOut = 11;
  static constexpr int kIn = 12;
  Olad olad;
};

TEST_F(OlaBoardTest, OutputReachesOladAndOladInputReachesTheBoard) {
  OlaBoard board(options());
  ASSERT_TRUE(board.open()) << board.error();
  EXPECT_TRUE(frameReaches(board, 1, 10s));
  EXPECT_TRUE(frameReaches(board, 77, 10s));

  std::vector<int> in = {255, 128, 0, 64};
  // Registration of the input universe runs on the board's thread; repeat
  // the send until the first frame came through.
  ASSERT_TRUE(waitFor(
      [&] {
        olad.setLevels(kIn, in);
        return board.framesReceived() > 0;
      },
      10s));
  EXPECT_EQ(board.readFreshness(), kOlaFreshnessTicks);
  std::uint8_t out[512];
  board.readInputLevels(out);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[3], 64);
  EXPECT_EQ(out[4], 0);
  board.close();
}

TEST_F(OlaBoardTest, OladGoingAwayIsRetriedAndOutputResumes) {
  LogCapture log;
  openLog(log.path());
  OlaBoard board(options());
  ASSERT_TRUE(board.open()) << board.error();
  ASSERT_TRUE(frameReaches(board, 5, 10s));

  olad.stop();
  ASSERT_TRUE(waitFor([&] { return !board.connected(); }, 10s));
  // The tick goes on meanwhile; its calls only copy bytes.
  std::uint8_t frame[512] = {9};
  for (int i = 0; i < 100; ++i) {
    board.writeOutputLevels(frame);
    board.tickDone();
  }

  ASSERT_TRUE(olad.start()) << olad.log();
  ASSERT_TRUE(olad.patchDummyOutput(kOut));
  ASSERT_TRUE(waitFor([&] { return board.connected(); }, 10s));
  EXPECT_EQ(board.reconnects(), 1u);
  // The frame of the gap is sent on reconnection, later frames follow.
  std::vector<int> gap(512, 0);
  gap[0] = 9;
  EXPECT_TRUE(waitFor([&] { return olad.levels(kOut) == gap; }, 10s));
  EXPECT_TRUE(frameReaches(board, 33, 10s));
  board.close();
  // The technician finds both events in the log.
  std::vector<std::string> lines;
  EXPECT_TRUE(log.waitFor("OLA: reconnected to olad", 1000, &lines));
  closeLog();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("OLA: the connection to olad was lost") != std::string::npos;
  }));
}

// The output shows its fault while olad is away, through the retries, and
// clears when frames reach olad again; the log tells each change once. An
// input-only board has no output to fault.
TEST_F(OlaBoardTest, OutputFaultShowsWhileOladIsAwayAndClearsWhenFramesReachIt) {
  LogCapture log;
  openLog(log.path());
  OlaOptions quick = options();
  quick.retryMs = 100;
  OlaBoard board(quick);
  OlaOptions inputOnly = quick;
  inputOnly.output = false;
  OlaBoard listener(inputOnly);
  ASSERT_TRUE(board.open()) << board.error();
  ASSERT_TRUE(listener.open()) << listener.error();
  ASSERT_TRUE(frameReaches(board, 3, 10s));
  EXPECT_FALSE(board.outputFailing());

  olad.stop();
  // The tick goes on writing frames, 50 times a second.
  std::uint8_t frame[512] = {7};
  auto tick = [&] {
    board.writeOutputLevels(frame);
    board.tickDone();
    std::this_thread::sleep_for(20ms);
  };
  ASSERT_TRUE(waitFor(
      [&] {
        tick();
        return board.outputFailing();
      },
      10s));
  ASSERT_TRUE(waitFor([&] { return !listener.connected(); }, 10s));
  EXPECT_FALSE(listener.outputFailing());
  // Several failed reconnections do not clear it.
  for (int i = 0; i < 40; ++i) {
    tick();
    ASSERT_TRUE(board.outputFailing()) << "after " << i << " ticks without olad";
  }
  EXPECT_FALSE(board.connected());

  ASSERT_TRUE(olad.start()) << olad.log();
  ASSERT_TRUE(olad.patchDummyOutput(kOut)) << olad.log();
  ASSERT_TRUE(waitFor(
      [&] {
        tick();
        return !board.outputFailing();
      },
      10s));
  EXPECT_TRUE(board.connected());
  EXPECT_TRUE(frameReaches(board, 44, 10s));
  EXPECT_FALSE(board.outputFailing());
  board.close();
  listener.close();

  std::vector<std::string> lines;
  EXPECT_TRUE(log.waitFor("OLA: the output is sent again", 1000, &lines));
  for (const std::string& l : log.take(200)) lines.push_back(l);
  closeLog();
  auto count = [&lines](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&text](const std::string& l) {
      return l.find(text) != std::string::npos;
    });
  };
  EXPECT_EQ(count("OLA: the output reaches nobody: not connected to olad"), 1);
  EXPECT_EQ(count("OLA: the output is sent again"), 1);
}

// olad sends a level once; the console's tick counts the freshness down as
// it does for every transport. The level stays while the connection lives,
// goes when olad does, and comes again through the new connection.
TEST_F(OlaBoardTest, InputHoldsWhileTheConnectionLives) {
  OlaBoard board(options());
  ASSERT_TRUE(board.open()) << board.error();
  std::vector<int> in(20, 0);
  in[19] = 200;
  ASSERT_TRUE(waitFor(
      [&] {
        olad.setLevels(kIn, in);
        return board.framesReceived() > 0;
      },
      10s));
  // What the engine's tick does with the counter, 50 times a second.
  auto tick = [&board] {
    const std::uint8_t f = board.readFreshness();
    if (f > 0) board.writeFreshness(static_cast<std::uint8_t>(f - 1));
    return f;
  };
  // The lowest freshness seen over `time` of ticks.
  auto lowestOver = [&](std::chrono::seconds time) {
    const auto start = std::chrono::steady_clock::now();
    int lowest = 255;
    while (std::chrono::steady_clock::now() - start < time) {
      lowest = std::min<int>(lowest, tick());
      std::this_thread::sleep_for(20ms);
    }
    return lowest;
  };
  std::uint8_t levels[512];
  EXPECT_GT(lowestOver(30s), 0) << "the input ran stale while olad still held it";
  board.readInputLevels(levels);
  EXPECT_EQ(levels[19], 200);

  olad.stop();
  ASSERT_TRUE(waitFor([&] { return !board.connected(); }, 10s));
  EXPECT_EQ(tick(), 0);
  board.readInputLevels(levels);
  EXPECT_EQ(levels[19], 0);

  ASSERT_TRUE(olad.start()) << olad.log();
  ASSERT_TRUE(waitFor([&] { return board.connected(); }, 10s));
  ASSERT_TRUE(waitFor(
      [&] {
        olad.setLevels(kIn, in);
        board.readInputLevels(levels);
        return levels[19] == 200;
      },
      10s));
  EXPECT_GT(lowestOver(7s), 0);
  board.close();
}

// Connected with nothing to send or take, and waiting to reconnect, the
// worker sleeps; close() wakes it at once.
TEST_F(OlaBoardTest, TheWorkerSleepsWhileNothingHappens) {
  OlaBoard board(options());
  ASSERT_TRUE(board.open()) << board.error();
  ASSERT_TRUE(frameReaches(board, 9, 10s));
  std::this_thread::sleep_for(100ms);
  auto wakeUps = wakeUpsOver("dmr-ola", 1s);
  ASSERT_TRUE(wakeUps);
  EXPECT_LE(*wakeUps, 1) << "connected";

  olad.stop();
  ASSERT_TRUE(waitFor([&] { return !board.connected(); }, 10s));
  std::this_thread::sleep_for(100ms);
  wakeUps = wakeUpsOver("dmr-ola", 1s);
  ASSERT_TRUE(wakeUps);
  EXPECT_LE(*wakeUps, 1) << "waiting to reconnect every 2 s";
  const auto before = std::chrono::steady_clock::now();
  board.close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST(OlaBoardAlone, OpenFailsWhenOladIsNotRunning) {
  OlaOptions o;
  o.output = true;
  o.rpcPort = static_cast<std::uint16_t>(freeTcpPort());
  OlaBoard board(o);
  EXPECT_FALSE(board.open());
  EXPECT_FALSE(board.connected());
  EXPECT_NE(board.error().find("olad"), std::string::npos);
  board.close();
}

}  // namespace
}  // namespace dimoria::platform
