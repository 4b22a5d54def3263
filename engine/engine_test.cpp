#include "engine/engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/output_stage.h"
#include "platform/dmx/net_board.h"
#include "platform/dmx/virtual_board.h"

namespace dimoria::engine {
namespace {

// A show with an open store, a one-to-one live patch and full limits.
struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<Engine> engine;

  Fixture() {
    EXPECT_TRUE(show->store.open());
    for (int i = 0; i < data::kDmxChannels; ++i) {
      show->livePatch[i] = static_cast<std::int16_t>(i < data::kControlChannels ? i : -1);
      show->limits.limit[i] = 255;
    }
    engine = std::make_unique<Engine>(*show);
  }
  Player& player(int p) { return engine->players[p]; }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) engine->tick();
  }
  void putScene(int slot, int channel, int level) {
    data::Level levels[data::kControlChannels] = {};
    show->store.getScene(slot, nullptr, nullptr, levels);
    levels[channel] = static_cast<data::Level>(level);
    const std::int16_t number = static_cast<std::int16_t>(slot + 1);
    show->store.putScene(slot, &number, nullptr, levels);
  }
  // The state a chase start leaves, from the current chase levels.
  void chaseOn(int p, int chase, int steps, int stepTicks, int crossTicks, int fadeTicks = 0) {
    data::Chase& c = show->chases[chase];
    c.stepCount = static_cast<std::uint8_t>(steps);
    Player& pl = player(p);
    pl.chase = static_cast<std::int16_t>(chase);
    pl.stepping = 1;
    pl.step = 0;
    pl.stepCount = static_cast<std::int16_t>(steps);
    pl.stepTotal = pl.stepRemaining = static_cast<std::uint16_t>(stepTicks);
    pl.crossTotal = pl.crossRemaining = static_cast<std::uint16_t>(crossTicks);
    pl.stepCurve = 'N';
    const data::Scene* first = show->store.sceneInTick(c.steps[0]);
    std::memcpy(pl.chaseNext, first->levels, data::kControlChannels);
    std::memcpy(pl.chaseFrom, pl.chaseCurrent, data::kControlChannels);
    pl.chaseFadeTotal = pl.chaseFadeRemaining = static_cast<std::uint16_t>(fadeTicks);
    pl.chaseFadeCurve = 'N';
  }
  void sceneFade(int p, int from, int to, int ticksTotal) {
    Player& pl = player(p);
    std::memset(pl.sceneFrom, from, data::kControlChannels);
    std::memset(pl.sceneTarget, to, data::kControlChannels);
    pl.fadeTotal = pl.fadeRemaining = static_cast<std::uint16_t>(ticksTotal);
    pl.fadeCurve = 'N';
  }
};

TEST(Engine, ConstructsPlayersAsNew) {
  Fixture f;
  const Player& p = f.player(7);
  EXPECT_EQ(std::int16_t{p.sceneSlots[1]}, -1);
  EXPECT_EQ(p.fadeCurve, 'N');
  EXPECT_EQ(std::int16_t{p.chase}, -1);
  EXPECT_EQ(std::int16_t{p.currentLine}, -1);
  EXPECT_EQ(std::int16_t{p.nextLine}, -1);
  EXPECT_EQ(std::int16_t{p.busy}, 0);
  EXPECT_EQ(f.show->runRanges, f.engine.get());
}

TEST(Engine, SceneFadeOverFiftyTicks) {
  Fixture f;
  f.sceneFade(0, 0, 255, 50);
  f.ticks(25);
  EXPECT_EQ(f.engine->mix[10], 128);
  EXPECT_EQ(f.engine->frame[10], 128);
  f.ticks(25);
  EXPECT_EQ(f.engine->frame[10], 255);
  f.ticks(10);
  EXPECT_EQ(f.engine->frame[299], 255);
  EXPECT_EQ(f.engine->frame[300], 0);  // unpatched
}

TEST(Engine, CutChannelJumpsAtFirstTick) {
  Fixture f;
  f.show->attributes.attribute[3] = 1;
  f.sceneFade(0, 0, 200, 100);
  f.ticks(1);
  EXPECT_EQ(f.engine->mix[3], 200);
  EXPECT_LT(f.engine->mix[4], 10);
}

TEST(Engine, TwoPlayersOnOneChannelTakeTheHigher) {
  Fixture f;
  f.sceneFade(2, 0, 90, 0);
  f.sceneFade(9, 0, 140, 0);
  f.ticks(1);
  EXPECT_EQ(f.engine->mix[0], 140);
  f.sceneFade(9, 0, 40, 0);
  f.ticks(1);
  EXPECT_EQ(f.engine->mix[0], 90);
}

TEST(Engine, ChaseStepsHoldEachSceneForTheStepTime) {
  Fixture f;
  f.putScene(10, 0, 100);
  f.putScene(11, 0, 200);
  f.show->chases[4].steps[0] = 10;
  f.show->chases[4].steps[1] = 11;
  f.chaseOn(0, 4, 2, 50, 0);
  // Step 0 shows for ticks 1..49, step 1 from tick 50 (the step's 50th tick
  // starts it) for exactly 50 ticks, then step 0 again.
  int changes[3] = {0, 0, 0};
  int last = -1;
  int k = 0;
  for (int t = 1; t <= 160 && k < 3; ++t) {
    f.ticks(1);
    const int level = f.engine->mix[0];
    if (last != -1 && level != last) changes[k++] = t;
    last = level;
  }
  EXPECT_EQ(changes[1] - changes[0], 50);
  EXPECT_EQ(changes[2] - changes[1], 50);
}

TEST(Engine, ChaseCrossFadeTakesFirstHalfOfEachStep) {
  Fixture f;
  f.putScene(10, 0, 0);
  f.putScene(11, 0, 200);
  f.show->chases[4].steps[0] = 10;
  f.show->chases[4].steps[1] = 11;
  f.chaseOn(0, 4, 2, 50, 25);
  f.ticks(50);  // step 1 starts: cross-fade from 0 toward 200
  EXPECT_EQ(std::int16_t{f.player(0).step}, 1);
  f.ticks(12);
  const int mid = f.engine->mix[0];
  EXPECT_GT(mid, 80);
  EXPECT_LT(mid, 120);
  f.ticks(13);
  EXPECT_EQ(f.engine->mix[0], 200);
  f.ticks(24);
  EXPECT_EQ(f.engine->mix[0], 200);
}

TEST(Engine, ChaseStopsOnAMissingStepAndStillFadesOut) {
  Fixture f;
  f.putScene(10, 0, 180);
  f.show->chases[4].steps[0] = 10;
  f.show->chases[4].steps[1] = -1;
  f.chaseOn(0, 4, 2, 10, 0);
  f.ticks(40);
  EXPECT_EQ(std::int16_t{f.player(0).step}, 1);
  EXPECT_EQ(std::uint16_t{f.player(0).stepRemaining}, 0);
  EXPECT_EQ(f.engine->mix[0], 180);  // holds its levels
  Player& p = f.player(0);
  p.stepping = 0;
  p.chaseFadeTotal = p.chaseFadeRemaining = 10;
  f.ticks(5);
  EXPECT_LT(f.engine->mix[0], 180);
  f.ticks(5);
  EXPECT_EQ(f.engine->mix[0], 0);
  EXPECT_EQ(std::int16_t{f.player(0).chase}, -1);
}

TEST(Engine, FadeOutKeepsCutChannelsUntilItEnds) {
  Fixture f;
  f.show->attributes.attribute[1] = 1;
  f.putScene(10, 0, 250);
  f.putScene(10, 1, 250);
  f.show->chases[0].steps[0] = 10;
  f.chaseOn(3, 0, 1, 0, 0);
  f.ticks(2);
  Player& p = f.player(3);
  p.stepping = 0;
  p.chaseFadeTotal = p.chaseFadeRemaining = 20;
  f.ticks(19);
  EXPECT_EQ(f.engine->mix[1], 250);
  EXPECT_LT(f.engine->mix[0], 30);
  f.ticks(1);  // the fade-out ends in this tick
  EXPECT_EQ(f.engine->mix[1], 250);
  EXPECT_EQ(std::int16_t{p.chase}, -1);
  f.ticks(1);
  EXPECT_EQ(f.engine->mix[1], 0);
}

TEST(Engine, ChaseFieldsOutOfRangePlayNothing) {
  Fixture f;
  f.putScene(10, 0, 180);
  for (int bad : {200, 32767, -7}) {
    Player& p = f.player(0);
    p.chase = static_cast<std::int16_t>(bad);
    p.stepCount = 3;
    p.stepping = 1;
    std::memset(p.chaseNext, 99, data::kControlChannels);
    f.ticks(2);
    EXPECT_EQ(f.engine->mix[0], 0) << bad;
  }
  // A step count above 50 wraps at 50.
  f.show->chases[1].stepCount = 200;
  for (int k = 0; k < data::kChaseSteps; ++k) f.show->chases[1].steps[k] = 10;
  f.chaseOn(0, 1, 50, 1, 0);
  f.player(0).stepCount = 120;
  f.ticks(120);
  EXPECT_LT(std::int16_t{f.player(0).step}, 50);
}

TEST(Engine, HoldFreezesFadesWhileClocksRun) {
  Fixture f;
  f.sceneFade(0, 0, 255, 100);
  f.player(0).clockRunning = 1;
  f.ticks(50);
  const int at50 = f.engine->frame[0];
  EXPECT_EQ(toggleHold(*f.engine), 1);
  f.ticks(30);
  EXPECT_EQ(f.engine->frame[0], at50);
  EXPECT_EQ(std::uint16_t{f.player(0).fadeRemaining}, 50);
  EXPECT_EQ(std::uint32_t{f.player(0).tickCount}, 80u);
  EXPECT_EQ(f.engine->freeTicks.load(), 80u);
  EXPECT_EQ(toggleHold(*f.engine), 0);
  f.ticks(1);
  EXPECT_EQ(f.engine->frame[0], 131);  // tick 51 of the fade
}

TEST(Engine, WakesTheScreenOnlyOnTicksThatChangeWhatItShows) {
  Fixture f;
  platform::VirtualContacts contacts;
  f.engine->contacts = &contacts;
  f.engine->triggersArmed = 1;
  int calls = 0;
  f.engine->onShownChange = [&] { ++calls; };
  f.ticks(1);  // the first tick has nothing to compare with
  calls = 0;
  f.ticks(100);
  EXPECT_EQ(calls, 0);  // an idle show sleeps
  platform::VirtualBoard board;
  f.engine->board = &board;
  f.engine->boardPresent = 1;
  f.ticks(1);
  calls = 0;
  std::uint8_t input[512] = {};
  input[7] = 99;
  board.feedInput(input, 100);
  f.ticks(3);
  EXPECT_EQ(calls, 1);
  // A contact's trigger mark wakes the screen at the tick that sets it.
  calls = 0;
  contacts.set(4, true);
  int markedAt = -1;
  int wokenAt = -1;
  for (int t = 1; t <= 5; ++t) {
    f.ticks(1);
    if (markedAt < 0 && f.show->contacts[4].triggerState == 2) markedAt = t;
    if (wokenAt < 0 && calls > 0) wokenAt = t;
  }
  EXPECT_EQ(markedAt, 3);
  EXPECT_EQ(wokenAt, 3);
  EXPECT_EQ(calls, 1);
}

// A network board whose due frames the test takes, as the tick's flush does.
class KeepAliveBoard : public platform::NetworkBoard {
 public:
  bool open() override { return true; }
  void close() override {}
  bool flushed() {
    std::uint8_t frame[512];
    return output_.takeDue(frame, platform::FrameSender::Clock::now());
  }
  void inputArrives(std::uint8_t level) {
    std::uint8_t in[512] = {level};
    input_.frameArrived(in, 512, 5);
  }
};

TEST(Engine, TheTickIsQuietOnlyWhileNothingMovesAndNoFrameIsDue) {
  Fixture f;
  KeepAliveBoard board;
  f.engine->board = &board;
  f.engine->boardPresent = 1;
  f.engine->connectDoorbell();
  auto tick = [&] {
    f.engine->tick();
    board.flushed();
    return f.engine->quietTicks();
  };
  auto ticksUntilQuiet = [&] {
    for (int n = 1; n <= 500; ++n) {
      if (tick() > 0) return n;
    }
    return -1;
  };
  ticksUntilQuiet();
  // A 10-tick fade, then the frame streams 45 more ticks before the tick
  // may sleep; then the keep-alive 45 ticks after the last send.
  f.sceneFade(0, 0, 255, 10);
  EXPECT_EQ(ticksUntilQuiet(), 10 + platform::FrameSender::kKeepAliveTicks);
  EXPECT_EQ(f.engine->quietTicks(), platform::FrameSender::kKeepAliveTicks - 1);
  const std::uint32_t before = f.engine->freeTicks.load();
  f.engine->skipTicks(platform::FrameSender::kKeepAliveTicks - 1);
  f.engine->tick();
  EXPECT_TRUE(board.flushed()) << "the keep-alive goes out on the tick after the sleep";
  EXPECT_EQ(f.engine->freeTicks.load(), before + platform::FrameSender::kKeepAliveTicks);
  EXPECT_EQ(f.engine->quietTicks(), platform::FrameSender::kKeepAliveTicks - 1);

  // A running clock is never quiet; input wakes the tick and keeps it up
  // while it is fresh.
  f.player(2).clockRunning = 1;
  EXPECT_EQ(tick(), 0);
  f.player(2).clockRunning = 0;
  ticksUntilQuiet();
  f.engine->doorbell.clear();
  board.inputArrives(0);
  EXPECT_TRUE(f.engine->doorbell.rung());
  EXPECT_EQ(tick(), 0);
  EXPECT_GT(ticksUntilQuiet(), 4);

  // Writes under the gate ring; reads and the tick's own hold do not.
  f.engine->doorbell.clear();
  { platform::GateReadHold read(f.show->gate); }
  f.engine->tick();
  EXPECT_FALSE(f.engine->doorbell.rung());
  { platform::GateHold write(f.show->gate); }
  EXPECT_TRUE(f.engine->doorbell.rung());
  f.engine->doorbell.clear();
  toggleHold(*f.engine);
  EXPECT_TRUE(f.engine->doorbell.rung());
  toggleHold(*f.engine);

  // A board that cannot ring on input keeps the tick awake.
  platform::VirtualBoard plain;
  f.engine->board = &plain;
  f.engine->connectDoorbell();
  f.ticks(100);
  EXPECT_EQ(f.engine->quietTicks(), 0);
}

// While something changes on every tick the screen wakes on every other
// one; what its pass acts on (a running clock's tenth, a fade's end) wakes
// it at once, and the last change is never lost.
TEST(Engine, PacesTheWakeUpsWhileThingsMove) {
  Fixture f;
  platform::VirtualBoard board;
  f.engine->board = &board;
  f.engine->boardPresent = 1;
  std::vector<int> woken;
  std::vector<int> seen;  // channel 0 of the mix, or the input of channel 7
  int tick = 0;
  f.engine->onShownChange = [&] {
    woken.push_back(tick);
    seen.push_back(f.engine->mix[0] + f.engine->inputLevels[7]);
  };
  // Ticks 1 to `ticks` after a quiet spell, `before(t)` ahead of tick t.
  auto run = [&](int ticks, const std::function<void(int)>& before) {
    f.ticks(3);
    woken.clear();
    seen.clear();
    for (tick = 1; tick <= ticks; ++tick) {
      before(tick);
      f.engine->tick();
    }
  };

  // A running clock (tenths at ticks 2, 7 and 12) with no cue due: paced.
  run(14, [&](int t) {
    if (t > 1) return;
    f.player(3).tickCount = 3;
    f.player(3).clockRunning = 1;
  });
  EXPECT_EQ(woken, (std::vector<int>{1, 3, 5, 7, 9, 11, 13}));
  f.player(3).clockRunning = 0;
  // Its next cue due at 0.3 s: the tenths before it are paced, the one at
  // tick 12 brings it due and wakes the screen at once, for the pass that
  // fires it.
  f.show->store.loadProgram(3, 0);
  f.show->cueBuffer.halves[0].lines[4].type = data::CueBlank;
  f.show->cueBuffer.halves[0].lines[4].startTime = 3;
  f.show->store.storeProgram(3);
  run(14, [&](int t) {
    if (t > 1) return;
    f.player(3).tickCount = 3;
    f.player(3).nextLine = 4;
    f.player(3).clockRunning = 1;
  });
  EXPECT_EQ(woken, (std::vector<int>{1, 3, 5, 7, 9, 11, 12, 14}));
  f.player(3).clockRunning = 0;
  f.player(3).nextLine = -1;

  // A fade that ends at tick 10.
  run(14, [&](int t) {
    if (t == 1) f.sceneFade(1, 0, 255, 10);
  });
  EXPECT_EQ(woken, (std::vector<int>{1, 3, 5, 7, 9, 10}));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 255);

  // DMX input that changes on ticks 1 to 10: the tenth change one tick late.
  std::uint8_t input[512] = {};
  run(14, [&](int t) {
    if (t > 10) return;
    input[7] = static_cast<std::uint8_t>(t);
    board.feedInput(input, 100);
  });
  EXPECT_EQ(woken, (std::vector<int>{1, 3, 5, 7, 9, 11}));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 255 + 10);
  EXPECT_FALSE(f.engine->shownChangePending());
}

TEST(Engine, StoreLockAndBusySkipLevelWork) {
  Fixture f;
  f.sceneFade(0, 0, 200, 0);
  f.show->store.storeLock = 1;
  f.ticks(3);
  EXPECT_EQ(f.engine->frame[0], 0);
  f.show->store.storeLock = 0;
  f.player(0).busy = 1;
  f.ticks(1);
  EXPECT_EQ(f.engine->mix[0], 0);
  f.player(0).busy = 0;
  f.ticks(1);
  EXPECT_EQ(f.engine->mix[0], 200);
}

TEST(Engine, ResetLayersDarkensAndKeepsRunFields) {
  Fixture f;
  Player& p = f.player(5);
  f.sceneFade(5, 0, 200, 0);
  p.fadeCurve = 'S';
  p.currentLine = 7;
  p.topLine = 3;
  f.ticks(1);
  resetLayers(p);
  f.ticks(1);
  EXPECT_EQ(f.engine->mix[0], 0);
  EXPECT_EQ(p.fadeCurve, 'S');
  EXPECT_EQ(std::int16_t{p.currentLine}, 7);
  EXPECT_EQ(std::int16_t{p.topLine}, 3);
  EXPECT_EQ(std::int16_t{p.chase}, -1);
}

TEST(Engine, RunRangesLiveInThePlayers) {
  Fixture f;
  data::ProgramRun run{};
  run.topLine = 4;
  run.endLine = 99;
  run.reserved = 77;
  run.mode = data::RunRepeat;
  f.show->runRanges->setRunRange(3, run);
  EXPECT_EQ(std::int16_t{f.player(3).endLine}, 99);
  const data::ProgramRun back = f.show->runRanges->runRange(3);
  EXPECT_EQ(std::int16_t{back.topLine}, 4);
  EXPECT_EQ(std::int16_t{back.mode}, data::RunRepeat);
  // Program numbers outside 0 to 15 are ignored.
  f.show->runRanges->setRunRange(16, run);
  EXPECT_EQ(std::int16_t{f.show->runRanges->runRange(-1).endLine}, 0);
}

}  // namespace
}  // namespace dimoria::engine
