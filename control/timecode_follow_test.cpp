#include "control/timecode_follow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace dimoria::control {
namespace {

using platform::Timecode;
using platform::TimecodeRate;

class Recorder : public EquipmentCues {
 public:
  std::vector<int> sent;
  void sendMidiCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendMmcCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendLaserDiscCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendSerialTextCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void stopLaserDiscForBlackout() override {}
};

data::CueLine line(std::int32_t start, int type) {
  data::CueLine l;
  std::memset(&l, 0, sizeof l);
  l.type = static_cast<std::int16_t>(type);
  l.startTime = start;
  return l;
}
data::CueLine sceneLine(std::int32_t start, int slot, int cross) {
  data::CueLine l = line(start, data::CueScene);
  l.body.scene = {};
  l.body.scene.crossTicks = static_cast<std::uint16_t>(cross);
  l.body.scene.curve = 'N';
  l.body.scene.slotA = static_cast<std::int16_t>(slot);
  l.body.scene.slotB = -1;
  l.body.scene.slotC = -1;
  return l;
}
data::CueLine chaseLine(std::int32_t start, int chase, int stepTicks) {
  data::CueLine l = line(start, data::CueChase);
  l.body.chase.chase = static_cast<std::int16_t>(chase);
  l.body.chase.fadeCurve = 'N';
  l.body.chase.crossCurve = 'N';
  l.body.chase.stepTicks = static_cast<std::uint16_t>(stepTicks);
  return l;
}

Timecode tc(int h, int m, int s, int f, TimecodeRate r = TimecodeRate::Fps25) {
  return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s),
          static_cast<std::uint8_t>(f), r};
}

// The engine on virtual time, 1 ms a step: a tick every 20 ms, the code's
// frames delivered at their real times, and after each of them the run
// screen's pass (the follower's dropout watch and the scheduler).
struct Rig {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<CueRunner> runner;
  Recorder recorder;
  std::unique_ptr<TimecodeFollower> follow;
  std::uint64_t now = 0;
  bool sending = false;
  Timecode first{};
  std::uint64_t sendStart = 0;
  std::uint32_t sent = 0;

  explicit Rig(FollowOptions options = {}) {
    EXPECT_TRUE(show->store.open());
    for (int i = 0; i < data::kDmxChannels; ++i) {
      show->livePatch[i] = static_cast<std::int16_t>(i < data::kControlChannels ? i : -1);
      show->limits.limit[i] = 255;
    }
    engine = std::make_unique<engine::Engine>(*show);
    runner = std::make_unique<CueRunner>(*engine, &recorder);
    follow = std::make_unique<TimecodeFollower>(*runner, options);
    // Scene slot s lights channel s at 200.
    for (int s = 0; s < 10; ++s) {
      data::Level levels[data::kControlChannels] = {};
      levels[s] = 200;
      const std::int16_t number = static_cast<std::int16_t>(s + 1);
      show->store.putScene(s, &number, nullptr, levels);
    }
    // Chase 0: slots 5, 6, 7.
    show->chases[0].stepCount = 3;
    show->chases[0].steps[0] = 5;
    show->chases[0].steps[1] = 6;
    show->chases[0].steps[2] = 7;
  }
  void program(int p, const std::vector<data::CueLine>& lines) {
    std::memset(static_cast<void*>(&show->cueBuffer.halves[0]), 0, sizeof(data::CueProgram));
    for (std::size_t i = 0; i < lines.size(); ++i) show->cueBuffer.halves[0].lines[i] = lines[i];
    show->store.storeProgram(p);
    engine->players[p].topLine = 0;
    engine->players[p].endLine = static_cast<std::int16_t>(lines.size() - 1);
    engine->players[p].mode = data::RunOnce;
  }
  void sendFrom(const Timecode& t) {
    sending = true;
    first = t;
    sendStart = now;
    sent = 0;
  }
  void pass() {
    follow->poll(now);
    for (int p = 0; p < engine::kPlayers; ++p) {
      if (follow->armed(p) && follow->runs(p)) runner->advance(p);
    }
  }
  void run(std::uint64_t ms) {
    for (const std::uint64_t end = now + ms; now < end;) {
      ++now;
      bool due = false;
      if (now % 20 == 0) {
        engine->tick();
        due = true;
      }
      if (sending) {
        const Timecode next =
            platform::fromFrameNumber(platform::frameNumber(first) + sent, first.rate);
        if (now - sendStart >= platform::toMilliseconds(next) - platform::toMilliseconds(first)) {
          follow->onTimecode(next, false, now);
          ++sent;
          due = true;
        }
      }
      if (due) pass();
    }
  }
  // Copies of packed fields.
  std::uint32_t clock(int p) const { return engine->players[p].showTime; }
  int current(int p) const { return engine->players[p].currentLine; }
  int next(int p) const { return engine->players[p].nextLine; }
  int running(int p) const { return engine->players[p].clockRunning; }
  std::uint32_t ticks(int p) const { return engine->players[p].tickCount; }
  int level(int ch) const { return engine->frame[ch]; }
};

TEST(TimecodeFollow, NothingMovesUntilTwoConsecutiveFrames) {
  Rig r;
  r.program(0, {sceneLine(0, 1, 0), sceneLine(100, 2, 0)});
  r.follow->arm(0);
  r.follow->onTimecode(tc(0, 0, 5, 0), false, 0);
  r.follow->onTimecode(tc(0, 0, 5, 2), false, 40);  // a frame missing: no lock
  r.run(200);
  r.pass();
  EXPECT_EQ(r.follow->state(), FollowState::Stopped);
  EXPECT_EQ(r.running(0), 0);
  EXPECT_EQ(r.current(0), -1);
  EXPECT_EQ(r.level(1), 0);

  r.follow->onTimecode(tc(0, 0, 5, 3), false, r.now);
  r.pass();
  EXPECT_EQ(r.follow->state(), FollowState::Locked);
  EXPECT_EQ(r.clock(0), 51u);
  EXPECT_EQ(r.current(0), 0);  // line 0 fired; locked at 5.1 s, near enough
}

TEST(TimecodeFollow, FullFrameLocksAtOnce) {
  Rig r;
  r.program(0, {sceneLine(0, 1, 0), sceneLine(300, 2, 0)});
  r.follow->arm(0);
  r.follow->onTimecode(tc(0, 0, 40, 0), true, 0);
  r.pass();
  EXPECT_EQ(r.follow->state(), FollowState::Locked);
  EXPECT_EQ(r.clock(0), 400u);
  EXPECT_EQ(r.current(0), 1);
}

TEST(TimecodeFollow, LineFiresWithinOneTickOfItsFrameAndNeverDrifts) {
  for (TimecodeRate rate :
       {TimecodeRate::Fps25, TimecodeRate::Fps30, TimecodeRate::Fps2997Drop, TimecodeRate::Fps24}) {
    SCOPED_TRACE(platform::rateText(rate));
    Rig r;
    r.program(3, {sceneLine(50, 1, 0), sceneLine(6025, 2, 0)});  // 5.0 s and 10:02.5
    r.follow->arm(3);
    const Timecode first = platform::fromMilliseconds(500, rate);
    r.sendFrom(first);
    // The first frame at or after 5.0 s, and when it arrives.
    Timecode passing = platform::fromMilliseconds(5000, rate);
    if (platform::toMilliseconds(passing) < 5000) {
      passing = platform::fromFrameNumber(platform::frameNumber(passing) + 1, rate);
    }
    const std::uint64_t arrives =
        platform::toMilliseconds(passing) - platform::toMilliseconds(first);
    // It fires when that frame arrives, or at most one frame earlier when
    // the tick carries the clock past 5.0 s first.
    while (r.current(3) != 0 && r.now < 6000) r.run(1);
    EXPECT_LE(r.now, arrives);
    EXPECT_GE(r.now + platform::frameMilliseconds(rate), arrives);
    r.run(20);
    EXPECT_EQ(r.level(1), 200);  // on the wire with the next tick
    // Ten minutes on the clock is the code's, to the tenth.
    r.run(600000 - r.now);
    EXPECT_EQ(r.clock(3), platform::toTenths(*r.follow->last()));
    EXPECT_EQ(r.current(3), 0);
    r.run(2100);
    EXPECT_EQ(r.current(3), 1);
    EXPECT_EQ(r.follow->locates(), 0);
  }
}

TEST(TimecodeFollow, ClockAheadByLessThanAFrameIsNotTurnedBack) {
  Rig r;
  r.program(0, {sceneLine(600, 1, 0)});
  r.follow->arm(0);
  r.follow->onTimecode(tc(0, 0, 10, 0), false, 0);
  r.follow->onTimecode(tc(0, 0, 10, 1), false, 40);
  for (int i = 0; i < 3; ++i) r.engine->tick();  // 60 ms on: clock at 10.10 s
  const std::uint32_t ticks = r.ticks(0);
  r.follow->onTimecode(tc(0, 0, 10, 2), false, 80);  // 10.08 s: 20 ms behind the clock
  EXPECT_EQ(r.ticks(0), ticks);
  r.follow->onTimecode(tc(0, 0, 9, 20), false, 100);  // 200 ms behind: follows back
  EXPECT_EQ(r.clock(0), 98u);
  EXPECT_EQ(r.follow->locates(), 1);  // only the lock at 10 s
}

TEST(TimecodeFollow, LocateEstablishesTheLookWithoutSendingEquipmentLines) {
  Rig r;
  r.program(0,
            {sceneLine(0, 1, 0), chaseLine(100, 0, 50), sceneLine(200, 2, 100),
             line(300, data::CueMmcPlay), sceneLine(400, 3, 0), line(500, data::CueChaseFadeOut)});
  r.follow->arm(0);
  r.sendFrom(tc(0, 0, 0, 0));
  r.run(500);
  EXPECT_EQ(r.level(1), 200);
  EXPECT_EQ(r.current(0), 0);

  // Forwards to 21.0 s: scene 2's two-second fade is half way, the chase
  // has made 11 s / 1 s steps (now on its third scene), the MMC line is next.
  r.sendFrom(tc(0, 0, 21, 0));
  r.run(1);
  EXPECT_EQ(r.follow->locates(), 1);
  EXPECT_EQ(r.current(0), 2);
  EXPECT_EQ(r.next(0), 3);
  r.run(39);
  EXPECT_NEAR(r.level(2), 100, 6);
  EXPECT_NEAR(r.level(1), 100, 6);
  EXPECT_EQ(r.level(7), 200);  // chase step 11 % 3 = 2: slot 7
  EXPECT_TRUE(r.recorder.sent.empty());

  // Forwards past the MMC line: it is not sent.
  r.sendFrom(tc(0, 0, 45, 0));
  r.run(41);
  EXPECT_EQ(r.follow->locates(), 2);
  EXPECT_EQ(r.current(0), 4);
  EXPECT_EQ(r.next(0), 5);
  EXPECT_EQ(r.level(3), 200);
  EXPECT_EQ(r.level(2), 0);
  EXPECT_EQ(r.level(7), 200);  // 35 steps on: the third scene again
  EXPECT_TRUE(r.recorder.sent.empty());

  // Backwards to 5 s: scene 1 alone, no chase yet.
  r.sendFrom(tc(0, 0, 5, 0));
  r.run(41);
  EXPECT_EQ(r.follow->locates(), 3);
  EXPECT_EQ(r.current(0), 0);
  EXPECT_EQ(r.next(0), 1);
  EXPECT_EQ(r.level(1), 200);
  EXPECT_EQ(r.level(3), 0);
  EXPECT_EQ(r.level(5) + r.level(6) + r.level(7), 0);
  // Played on from there, the MMC line goes out when the code reaches it.
  r.run(25100);
  EXPECT_EQ(r.recorder.sent, std::vector<int>{data::CueMmcPlay});
  EXPECT_EQ(r.follow->locates(), 3);
}

TEST(TimecodeFollow, DropoutIsBridgedForTheFreewheelTimeThenTheClockStops) {
  FollowOptions options;
  options.freewheelMs = 1000;
  Rig r(options);
  r.program(0, {sceneLine(0, 1, 0), sceneLine(120, 2, 0), sceneLine(300, 3, 0)});
  r.follow->arm(0);
  r.sendFrom(tc(0, 0, 10, 0));
  r.run(500);  // 10.5 s
  r.sending = false;
  r.run(200);
  EXPECT_EQ(r.follow->state(), FollowState::Freewheel);
  r.run(900);  // 11.6 s... the code has been gone 1.1 s: stopped at 11.5 s
  EXPECT_EQ(r.follow->state(), FollowState::Stopped);
  const std::uint32_t held = r.clock(0);
  EXPECT_GE(held, 114u);
  EXPECT_LE(held, 116u);
  r.run(2000);
  EXPECT_EQ(r.clock(0), held);
  EXPECT_EQ(r.level(1), 200);  // the look holds; line 1 (12 s) has not fired
  EXPECT_EQ(r.current(0), 0);

  // The code comes back at 20 s: one value does not move anything, the next
  // locks and re-establishes the program there.
  r.sendFrom(tc(0, 0, 20, 0));
  r.run(1);
  EXPECT_EQ(r.clock(0), held);
  r.run(40);
  EXPECT_EQ(r.follow->state(), FollowState::Locked);
  EXPECT_EQ(r.follow->locates(), 2);  // the first lock at 10 s, then 20 s
  EXPECT_EQ(r.current(0), 1);
  r.run(20);
  EXPECT_EQ(r.level(2), 200);
  EXPECT_EQ(r.level(1), 0);
}

TEST(TimecodeFollow, ShortDropoutNeedsNoLocate) {
  Rig r;
  r.program(0, {sceneLine(0, 1, 0), sceneLine(110, 2, 0)});
  r.follow->arm(0);
  r.sendFrom(tc(0, 0, 10, 0));
  r.run(400);
  r.sending = false;
  r.run(700);  // 11.1 s on the tick's clock: line 1 fires while bridged
  EXPECT_EQ(r.follow->state(), FollowState::Freewheel);
  EXPECT_EQ(r.current(0), 1);
  r.sendFrom(tc(0, 0, 11, 3));  // 11.12 s
  r.run(100);
  EXPECT_EQ(r.follow->state(), FollowState::Locked);
  EXPECT_EQ(r.follow->locates(), 1);  // only the first lock at 10 s
}

TEST(TimecodeFollow, OffsetAndFixedRate) {
  FollowOptions options;
  options.offset = tc(1, 0, 0, 0);
  options.rate = TimecodeRate::Fps30;
  Rig r(options);
  r.program(0, {sceneLine(20, 1, 0)});
  r.follow->arm(0);
  // Code before the offset holds the program at its start.
  r.follow->onTimecode(tc(0, 59, 59, 0, TimecodeRate::Fps25), false, 0);
  r.follow->onTimecode(tc(0, 59, 59, 1, TimecodeRate::Fps25), false, 33);
  r.pass();
  EXPECT_EQ(r.clock(0), 0u);
  EXPECT_EQ(r.current(0), -1);
  // 01:00:02:15 at 30 fps (the source's rate byte set aside) is 2.5 s.
  r.follow->onTimecode(tc(1, 0, 2, 15, TimecodeRate::Fps25), true, 100);
  r.pass();
  EXPECT_EQ(r.clock(0), 25u);
  EXPECT_EQ(r.follow->last()->rate, TimecodeRate::Fps30);
  EXPECT_EQ(r.current(0), 0);
}

TEST(TimecodeFollow, ReleasedProgramStopsFollowing) {
  Rig r;
  r.program(0, {sceneLine(0, 1, 0), sceneLine(100, 2, 0)});
  r.follow->arm(0);
  r.sendFrom(tc(0, 0, 5, 0));
  r.run(200);
  r.follow->release(0);
  EXPECT_FALSE(r.follow->armed(0));
  r.sendFrom(tc(0, 0, 20, 0));
  r.run(200);
  EXPECT_EQ(r.current(0), -1);
  EXPECT_EQ(r.level(1), 200);  // the levels stay
}

}  // namespace
}  // namespace dimoria::control
