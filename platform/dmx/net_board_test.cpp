#include "platform/dmx/net_board.h"
#include "platform/dmx/net_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dmx/sacn.h"
#include "platform/dmx/udp_socket.h"
#include "platform/dmx/wake_signal.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"

namespace dimoria::platform {
namespace {

using namespace std::chrono_literals;

// A board whose sends the test decides.
class FaultyBoard : public NetworkBoard {
 public:
  bool open() override { return true; }
  void close() override {}
  void sent(bool delivered) { noteOutputSent(delivered, "Test", ENETUNREACH); }
};

TEST(NetworkBoard, AnOutputThatReachesNobodyIsAFaultUntilASendGoesThrough) {
  LogCapture log;
  openLog(log.path());
  FaultyBoard board;
  EXPECT_FALSE(board.outputFailing());
  board.sent(true);
  board.sent(false);
  EXPECT_TRUE(board.outputFailing());
  for (int i = 0; i < 100; ++i) board.sent(false);
  EXPECT_TRUE(board.outputFailing());
  board.sent(true);
  EXPECT_FALSE(board.outputFailing());
  closeLog();
  // Once when it starts, with the error, and once when it ends.
  std::vector<std::string> lines = log.take(1000);
  for (auto more = log.take(200); !more.empty(); more = log.take(200)) {
    lines.insert(lines.end(), more.begin(), more.end());
  }
  int failing = 0, again = 0;
  for (const std::string& l : lines) {
    failing +=
        l.find("Test: the output reaches nobody: every send fails (Network is unreachable)") !=
        std::string::npos;
    again += l.find("Test: the output is sent again") != std::string::npos;
  }
  EXPECT_EQ(failing, 1);
  EXPECT_EQ(again, 1);
}

// Sends of `ticks` ticks, each written with `frame` or, when null, none.
int sendsOver(FrameSender& s, int ticks, const std::uint8_t* frame,
              FrameSender::Clock::time_point t) {
  std::uint8_t out[512];
  int sends = 0;
  for (int i = 0; i < ticks; ++i) {
    if (frame) s.writeOutput(frame);
    s.tickDone();
    if (s.takeDue(out, t)) ++sends;
  }
  return sends;
}

TEST(FrameSender, AFrameStreamsWhileItChangesAndForAKeepAliveSpanAfterThenRepeatsAsKeepAlive) {
  FrameSender s(1000ms);
  auto t = FrameSender::Clock::now();
  std::uint8_t frame[512] = {}, out[512];
  s.tickDone();
  EXPECT_FALSE(s.takeDue(out, t + 5s)) << "nothing before the first frame";

  frame[0] = 1;
  s.writeOutput(frame);
  frame[0] = 2;
  s.writeOutput(frame);  // the later frame of the same tick wins
  EXPECT_FALSE(s.takeDue(out, t)) << "due only at the end of the tick";
  s.tickDone();
  ASSERT_TRUE(s.takeDue(out, t));
  EXPECT_EQ(out[0], 2);
  EXPECT_FALSE(s.takeDue(out, t + 10ms));

  // A hold (no frames written) or an unchanged frame written every tick:
  // the tick rate goes on for 45 ticks, then one send every 45 ticks.
  const int k = FrameSender::kKeepAliveTicks;
  EXPECT_EQ(sendsOver(s, k, nullptr, t), k);
  EXPECT_EQ(sendsOver(s, k - 1, nullptr, t), 0);
  EXPECT_EQ(sendsOver(s, 1, nullptr, t), 1);
  EXPECT_EQ(sendsOver(s, 3 * k, frame, t), 3) << "an unchanged frame written is no change";
  ASSERT_TRUE(s.lastFrame(out));
  EXPECT_EQ(out[0], 2);

  // A slow fade (a change every sixth tick) streams at the tick rate.
  for (int step = 0; step < 10; ++step) {
    frame[0] = static_cast<std::uint8_t>(10 + step);
    EXPECT_EQ(sendsOver(s, 1, frame, t), 1);
    EXPECT_EQ(sendsOver(s, 5, nullptr, t), 5) << "step " << step;
  }

  // A paused tick: wall time alone brings the frame again.
  EXPECT_FALSE(s.takeDue(out, t + 999ms));
  EXPECT_TRUE(s.takeDue(out, t + 1000ms));
  EXPECT_FALSE(s.takeDue(out, t + 1999ms));
  EXPECT_TRUE(s.takeDue(out, t + 2000ms));
}

// The ticks (numbered from 1) whose frame goes out over `ticks` ticks: the
// frame changes on the first `changing` ticks. With `sleep`, the ticks the
// sender says need no run are skipped as a sleeping tick skips them.
std::vector<int> sendTicks(int ticks, int changing, bool sleep) {
  FrameSender s(60000ms);
  const auto t = FrameSender::Clock::now();
  std::uint8_t frame[512] = {}, out[512];
  std::vector<int> sent;
  for (int tick = 1; tick <= ticks; ++tick) {
    if (tick <= changing) frame[0] = static_cast<std::uint8_t>(tick);
    s.writeOutput(frame);
    s.tickDone();
    if (s.takeDue(out, t)) sent.push_back(tick);
    const int due = s.ticksUntilDue();
    if (sleep && due > 1) {
      s.ticksSkipped(static_cast<std::uint32_t>(due - 1));
      tick += due - 1;
    }
  }
  return sent;
}

TEST(FrameSender, ATickThatSleepsThroughUnneededTicksSendsOnTheSameTicks) {
  const std::vector<int> awake = sendTicks(400, 20, false);
  EXPECT_EQ(sendTicks(400, 20, true), awake);
  // 20 changing ticks, 45 unchanged ones at the tick rate, then a
  // keep-alive every 45 ticks.
  ASSERT_GE(awake.size(), 67u);
  EXPECT_EQ(awake[64], 65);
  EXPECT_EQ(awake[65], 110);
  EXPECT_EQ(awake[66], 155);

  FrameSender s;
  EXPECT_EQ(s.ticksUntilDue(), FrameSender::kKeepAliveTicks) << "no frame: nothing to send";
  const std::uint8_t frame[512] = {7};
  s.writeOutput(frame);
  s.tickDone();
  EXPECT_EQ(s.ticksUntilDue(), 0) << "a frame waits to be taken";
}

TEST(FrameSender, TheTickSendsItsOwnFrameWhenItFlushes) {
  FrameSender s(60000ms);
  std::mutex m;
  std::vector<std::thread::id> senders;
  s.start([&](const std::uint8_t f[512]) {
    std::lock_guard lock(m);
    if (f[0] == 5) senders.push_back(std::this_thread::get_id());
  });
  // Until its first flush the thread sends due frames itself; the console's
  // tick flushes from its first tick on, so the test starts as a flusher too
  // (nothing is due yet, so nothing is sent).
  s.flush();
  std::uint8_t frame[512] = {5};
  for (int tick = 0; tick < 20; ++tick) {
    s.writeOutput(frame);
    s.tickDone();
    s.flush();
    std::lock_guard lock(m);
    ASSERT_EQ(senders.size(), static_cast<std::size_t>(tick + 1))
        << "the frame of tick " << tick << " left before flush() returned";
  }
  s.flush();
  s.stop();
  {
    std::lock_guard lock(m);
    for (const auto& id : senders) EXPECT_EQ(id, std::this_thread::get_id());
  }
  EXPECT_EQ(s.framesSent(), 20u) << "a flush with nothing due sends nothing";
  s.writeOutput(frame);
  s.tickDone();
  s.flush();
  EXPECT_EQ(s.framesSent(), 20u) << "no send after stop";
}

TEST(FrameSender, APausedTickThatFlushedStillGetsKeepAliveFromTheThread) {
  FrameSender s(200ms);
  std::mutex m;
  std::vector<FrameSender::Clock::time_point> sends;
  s.start([&](const std::uint8_t f[512]) {
    std::lock_guard lock(m);
    if (f[0] == 9) sends.push_back(FrameSender::Clock::now());
  });
  std::uint8_t frame[512] = {9};
  s.writeOutput(frame);
  s.tickDone();
  s.flush();
  std::this_thread::sleep_for(1100ms);  // the tick paused
  s.stop();
  std::lock_guard lock(m);
  ASSERT_GE(sends.size(), 4u);
  for (std::size_t i = 1; i < sends.size(); ++i) {
    EXPECT_GE(sends[i] - sends[i - 1], 190ms) << "keep-alive " << i << " came early";
    EXPECT_LT(sends[i] - sends[i - 1], 500ms) << "keep-alive " << i << " came late";
  }
}

TEST(FrameSender, ThreadSendsDueFramesUntilStopped) {
  FrameSender s(60000ms);
  std::atomic<int> sends{0};
  std::atomic<int> last{-1};
  s.start([&](const std::uint8_t f[512]) {
    last = f[511];
    ++sends;
  });
  std::uint8_t frame[512] = {};
  frame[511] = 99;
  s.writeOutput(frame);
  s.tickDone();
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (sends.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  s.stop();
  EXPECT_EQ(sends.load(), 1);
  EXPECT_EQ(last.load(), 99);
  EXPECT_EQ(s.framesSent(), 1u);
  s.writeOutput(frame);
  s.tickDone();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(sends.load(), 1) << "no send after stop";
}

TEST(FrameSender, WithoutTicksTheLastFrameGoesOutAtLeastOnceASecond) {
  FrameSender s;
  std::mutex m;
  std::vector<FrameSender::Clock::time_point> sends;
  s.start([&](const std::uint8_t f[512]) {
    std::lock_guard lock(m);
    if (f[0] == 42) sends.push_back(FrameSender::Clock::now());
  });
  std::uint8_t frame[512] = {42};
  s.writeOutput(frame);
  s.tickDone();
  // The tick is paused from here on: no writeOutput, no tickDone.
  std::this_thread::sleep_for(2500ms);
  s.stop();
  std::lock_guard lock(m);
  ASSERT_GE(sends.size(), 3u);
  for (std::size_t i = 1; i < sends.size(); ++i) {
    EXPECT_LT(sends[i] - sends[i - 1], 1000ms) << "gap before send " << i;
  }
}

TEST(InputLevels, ArrivingFramesAndTheReceiversFreshnessRingTheDoorbell) {
  InputLevels input;
  Doorbell bell;
  const std::uint8_t slots[4] = {1, 2, 3, 4};
  input.frameArrived(slots, 4, 10);  // no bell yet
  input.setDoorbell(&bell);
  input.writeFreshness(3);  // the tick counting down rings nothing
  EXPECT_FALSE(bell.rung());
  input.frameArrived(slots, 4, 10);
  EXPECT_TRUE(bell.rung());
  bell.clear();
  input.freshnessFromReceiver(0);
  EXPECT_TRUE(bell.rung());
  EXPECT_EQ(input.readFreshness(), 0);
}

TEST(InputLevels, AFrameRaisesFreshnessAndShortFramesReadDarkBeyondTheirEnd) {
  InputLevels in;
  std::uint8_t out[512];
  EXPECT_EQ(in.readFreshness(), 0);
  std::uint8_t full[512];
  for (auto& b : full) b = 0xee;
  in.frameArrived(full, 512, 125);
  std::uint8_t shortFrame[3] = {1, 2, 3};
  in.frameArrived(shortFrame, 3, 200);
  EXPECT_EQ(in.readFreshness(), 200);
  in.read(out);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[511], 0);
  in.writeFreshness(199);
  EXPECT_EQ(in.readFreshness(), 199);
  in.zero();
  in.read(out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(in.framesReceived(), 2u);
}

}  // namespace
}  // namespace dimoria::platform

namespace dimoria::platform {
namespace {

TEST(UdpEndpoints, OnlyNumericAddressesAndTheFirstBadOneIsNamed) {
  std::string bad;
  auto both = udpEndpoints({"127.0.0.1", "::1"}, 5568, &bad);
  ASSERT_TRUE(both.has_value());
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].family, udpEndpoint("127.0.0.1", 5568)->family);
  EXPECT_NE((*both)[0].family, (*both)[1].family);
  EXPECT_FALSE(udpEndpoints({"127.0.0.1", "localhost", "nope"}, 5568, &bad).has_value());
  EXPECT_EQ(bad, "localhost");  // host names are never looked up
  EXPECT_TRUE(udpEndpoints({}, 6454, &bad)->empty());

  SacnOptions sacn;
  sacn.output = true;
  sacn.destinations = {"127.0.0.1", "lighting-desk"};
  SacnBoard board(sacn);
  EXPECT_FALSE(board.open());
  EXPECT_EQ(board.error(), "sACN destination is not an IP address: lighting-desk");
}

TEST(DropReport, TellsTheFirstDropAtOnceThenOnceAMinuteWhileTheCountGrows) {
  std::vector<std::string> lines;
  DropReport r("x", [&](const std::string& l) { lines.push_back(l); });
  const auto t = DropReport::Clock::now();
  r.poll(t);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(r.nextDue()) << "nothing to tell: a receiver may sleep until a datagram";
  r.drop("10.0.0.1", t);
  EXPECT_FALSE(r.nextDue()) << "the first drop was told at once";
  r.drop("10.0.0.2", t + 1s);
  r.drop("10.0.0.3", t + 59s);
  // The drops stop here; the receiver sleeps until the report is due.
  EXPECT_EQ(r.nextDue(), t + 60s);
  r.poll(t + 59s);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "x: 1 (+1 since the last report), last from 10.0.0.1");
  r.poll(*r.nextDue());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "x: 3 (+2 since the last report), last from 10.0.0.3");
  EXPECT_FALSE(r.nextDue());
  r.poll(t + 200s);  // no new drops: nothing to say
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(r.count(), 3u);
}

TEST(WakeSignal, WaitsEndAtTheirDeadlineNeverBeforeAndAtOnceWhileRaised) {
  using Clock = WakeSignal::Clock;
  const auto t = Clock::now();
  // Rounded up, so a loop that waits for `due` never spins on a 0 ms wait.
  const struct {
    std::optional<Clock::time_point> due;
    int ms;
  } cases[] = {{std::nullopt, -1}, {t - 1s, 0},     {t, 0},
               {t + 1us, 1},       {t + 1200us, 2}, {t + 60s, 60000}};
  for (const auto& c : cases) EXPECT_EQ(waitMsUntil(c.due, t), c.ms) << c.ms;
  EXPECT_EQ(earliest({std::nullopt, t + 2s, t + 1s}), t + 1s);
  EXPECT_EQ(earliest({std::nullopt, std::nullopt}), std::nullopt);

  WakeSignal s;
  ASSERT_GE(s.fd(), 0);
  EXPECT_FALSE(s.raised());
  auto start = Clock::now();
  s.waitUntil(start + 30ms);
  EXPECT_GE(Clock::now() - start, 30ms) << "the wait ended before its deadline";
  s.raise();
  s.raise();
  EXPECT_TRUE(s.raised());
  start = Clock::now();
  s.waitUntil(start + 10s);
  EXPECT_LT(Clock::now() - start, 1s) << "a raised signal ends the wait";
  s.lower();
  EXPECT_FALSE(s.raised()) << "one lower takes back every raise";
}

// A turn that waits for its datagram does not turn again until one comes;
// stop() ends a long wait at once, and a thread started again waits again
// instead of seeing the old stop.
TEST(ReceiverThread, ATurnWaitsForItsDatagramAndStopEndsTheWaitAtOnce) {
  UdpReceiver socket;
  ASSERT_TRUE(socket.open(*udpEndpoint("127.0.0.1", 0), "test"));
  UdpSender sender;
  ASSERT_TRUE(sender.open({*udpEndpoint("127.0.0.1", socket.boundPort())}));
  std::atomic<int> turns{0};
  std::atomic<int> datagrams{0};
  auto turn = [&](const WakeSignal& stop) {
    ++turns;
    std::uint8_t buffer[16];
    if (socket.receive(buffer, sizeof buffer, 10000, nullptr, &stop) != UdpReceiver::kNothing)
      ++datagrams;
  };
  auto waitFor = [](const std::atomic<int>& value, int want) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (value.load() < want && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(5ms);
    return value.load() == want;
  };
  ReceiverThread thread;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run == 1 ? "first start" : "started again after a stop");
    turns = 0;
    thread.start("dmr-test", turn);
    ASSERT_TRUE(waitFor(turns, 1));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(turns.load(), 1) << "the thread turned without a datagram";
    const std::uint8_t byte = 1;
    ASSERT_EQ(sender.sendToAll(&byte, 1), 1);
    ASSERT_TRUE(waitFor(datagrams, run));
    ASSERT_TRUE(waitFor(turns, 2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(turns.load(), 2);
    const auto before = std::chrono::steady_clock::now();
    thread.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s)
        << "stop waited for the receive's time-out";
  }
}

}  // namespace
}  // namespace dimoria::platform
