#include "control/external_clock_screen.h"

#include <gtest/gtest.h>

#include <map>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::control {
namespace {

using platform::Timecode;
using platform::TimecodeRate;
using ui::fKey;
using ui::kKeyEnter;
using ui::kKeyEsc;

// Program 1: scene slot 0 (channel 1 at 200) cut at 5.0 s, slot 1
// (channel 2 at 150) at 20.0 s, a blank at 60 s.
struct Fixture {
  ScreenHarness h;
  platform::SimTimecodeInput code;
  Fixture() {
    h.scene(0, 1, {{0, 200}});
    h.scene(1, 2, {{1, 150}});
    h.show->store.loadProgram(0, 0);
    auto& lines = h.show->cueBuffer.halves[0].lines;
    lines[0].type = data::CueScene;
    lines[0].startTime = 50;
    lines[0].body.scene = {0, 'N', 0, -1, -1, {0, 0}};
    lines[1].type = data::CueScene;
    lines[1].startTime = 200;
    lines[1].body.scene = {0, 'N', 1, -1, -1, {0, 0}};
    lines[2].type = data::CueBlank;
    lines[2].startTime = 600;
    h.show->store.storeProgram(0);
    h.services.timecode = &code;
  }
  // 25 fps code from `first`, delivered from `startMs` for `frames` frames.
  void send(std::uint64_t startMs, Timecode first, int frames) {
    for (int k = 0; k < frames; ++k) {
      const Timecode t = platform::fromFrameNumber(platform::frameNumber(first) + k, first.rate);
      h.at(startMs + static_cast<std::uint64_t>(k) * 40, [this, t] { code.push({t, false}); });
    }
  }
  data::Level frame(int channel) {
    platform::GateHold hold(h.show->gate);
    return h.engine->frame[channel];
  }
  // The timecode line under the level grid.
  std::string status() const { return h.text(4, 22, 34); }
  void leaveRunning(int delayMs) {
    h.key(kKeyEsc, delayMs);
    h.key('y');
    h.key(kKeyEnter);
  }
};

TEST(ExternalClockScreen, ArmedProgramFollowsLocatesAndHoldsThroughADropout) {
  Fixture f;
  struct Seen {
    std::string status;
    int ch1, ch2;
  };
  std::map<int, Seen> seen;
  bool title = false;
  f.h.at(200, [&] { title = f.h.shows("外部クロック実行"); });
  auto look = [&](int at) {
    f.h.at(static_cast<std::uint64_t>(at), [&, at] {
      seen[at] = {f.status(), f.frame(0), f.frame(1)};
    });
  };
  f.h.key(fKey(5));  // arm program 1 at 100 ms
  // 00:00:04:00 from 500 ms: 5.0 s arrives at 1500 ms.
  f.send(500, {0, 0, 4, 0, TimecodeRate::Fps25}, 50);
  look(450);   // armed, no code yet
  look(1480);  // 4.96 s: not yet
  look(1560);  // past 5.0 s: the cue is on the wire
  // A locate to 00:00:30:00 at 2500 ms.
  f.send(2500, {0, 0, 30, 0, TimecodeRate::Fps25}, 10);
  look(2600);
  // Then nothing from 2900 ms: freewheel, then stopped after 1 s.
  look(3300);
  look(4200);
  f.leaveRunning(5000);
  runExternalClock(f.h.services);

  EXPECT_TRUE(title);
  EXPECT_NE(seen[450].status.find("Stopped"), std::string::npos) << seen[450].status;
  EXPECT_NE(seen[450].status.find("ARM"), std::string::npos);
  EXPECT_NE(seen[1480].status.find("Locked"), std::string::npos) << seen[1480].status;
  EXPECT_EQ(seen[1480].ch1, 0);
  EXPECT_EQ(seen[1560].ch1, 200);
  EXPECT_NE(seen[2600].status.find("00:00:30:0"), std::string::npos) << seen[2600].status;
  EXPECT_EQ(seen[2600].ch1, 0);  // the look at 30 s: scene 2 alone
  EXPECT_EQ(seen[2600].ch2, 150);
  EXPECT_NE(seen[3300].status.find("Freewheel"), std::string::npos) << seen[3300].status;
  EXPECT_NE(seen[4200].status.find("Stopped"), std::string::npos) << seen[4200].status;
  EXPECT_EQ(seen[4200].ch2, 150);  // the look holds
  EXPECT_EQ(f.h.terminal.keysLeft(), 0u);
}

TEST(ExternalClockScreen, ReleasedProgramStopsFollowingAndUnarmedOnesStayStill) {
  Fixture f;
  std::string armed, released;
  data::Level afterRelease = 0;
  f.h.key(fKey(5));
  f.send(300, {0, 0, 5, 0, TimecodeRate::Fps25}, 60);
  f.h.at(900, [&] { armed = f.status(); });
  f.h.key(fKey(6), 900);  // release at 1000 ms
  f.h.at(1100, [&] { released = f.status(); });
  f.h.key(ui::kKeyDown, 100);
  f.h.key(fKey(5), 100);  // arm program 2, which has no lines
  f.h.at(2600, [&] { afterRelease = f.frame(0); });
  f.h.key(fKey(6), 100);
  f.h.key(kKeyEsc, 2000);
  runExternalClock(f.h.services);
  EXPECT_NE(armed.find("ARM"), std::string::npos) << armed;
  EXPECT_EQ(released.find("ARM"), std::string::npos) << released;
  EXPECT_EQ(afterRelease, 200);  // the look stays when released
  EXPECT_EQ(f.h.runner->runState(0), StateReady);
  EXPECT_EQ(f.h.terminal.keysLeft(), 0u);
}

TEST(ExternalClockScreen, WithoutASourceItSaysSoAndLeavesAtOnce) {
  ScreenHarness h;
  std::string status;
  h.at(200, [&] { status = h.text(4, 22, 34); });
  h.key(kKeyEsc, 300);
  runExternalClock(h.services);
  EXPECT_NE(status.find("No source"), std::string::npos) << status;
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
  EXPECT_EQ(h.fileBytes("DMRDATA.ENV").size(), sizeof(data::SystemSettings));
}

TEST(ExternalClockScreen, AContactInputArmsItsProgram) {
  Fixture f;
  f.h.show->contacts[2].program = 0;
  f.h.show->contacts[2].topLine = 0;
  f.h.show->contacts[2].endLine = 2;
  f.h.services.debugKeys = true;
  bool armed = false;
  f.h.key('3');
  f.h.at(400, [&] { armed = f.status().find("ARM") != std::string::npos; });
  f.send(500, {0, 0, 10, 0, TimecodeRate::Fps25}, 5);
  f.leaveRunning(600);
  runExternalClock(f.h.services);
  EXPECT_TRUE(armed);
  EXPECT_EQ(f.frame(0), 200);  // locked at 10 s: the look of the 5 s cue
}

TEST(ExternalClockScreen, TheWeeklyTimerStartsItsLinesOnTheConsolesClock) {
  Fixture f;
  f.h.clock.set({2024, 1, 1, 9, 0, 0});
  data::TimerEntry& line = f.h.show->timers[0];
  line.days = 0x7F;
  line.startTime = 9 * 36000 + 20;  // 09:00:02
  line.program = 0;
  line.topLine = 0;
  line.endLine = 2;
  line.mode = data::RunOnce;
  platform::ClockReading reading{};
  platform::readClock(f.h.clock, reading);
  // The timer armed, as the weekly-timer screen leaves it.
  computeTodayStates(f.h.show->timers, timerNow(reading), true);
  f.h.timer.timerArmed = 1;
  f.h.timer.stateDay = static_cast<std::int16_t>(reading.weekday);
  int state = -1;
  data::Level lit = 0;
  f.h.at(2000, [&] { f.h.clock.advance(2); });  // the wall clock moves only when told
  f.h.at(3000, [&] { state = f.h.runner->runState(0); });
  f.h.at(7200, [&] { lit = f.frame(0); });  // its 5.0 s cue, 5 s after 09:00:02
  f.leaveRunning(8000);
  runExternalClock(f.h.services);
  EXPECT_EQ(state, StateRun);
  EXPECT_EQ(lit, 200);
}

}  // namespace
}  // namespace dimoria::control
