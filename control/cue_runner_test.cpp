/*
 * Checks cue timing, run states, fades, chases and outside-equipment cues by driving a CueRunner
 * by hand on one thread. A test builds a program from line helpers, stores it, sets the line range
 * and starts the run; then engine ticks move the clock and advance fires what has come due. Five
 * ticks make a tenth of a second, which gives the expected counts. A pass only sets a change
 * going, so light shows in the engine's frame after the next tick, while equipment cues are
 * recorded during the pass itself.
 */
#include "control/cue_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace dimoria::control {
namespace {

// All kinds of cue go into one list, so a test can check the order across devices. The blackout
// mark 99 lies outside the types 1 to 20 that the tests send.
class Recorder : public EquipmentCues {
 public:
  std::vector<int> sent;  // cue types in firing order, 99 = blackout stop
  void sendMidiCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendMmcCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendLaserDiscCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendSerialTextCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void stopLaserDiscForBlackout() override { sent.push_back(99); }
};

// The units differ: `start` is in tenths of a second, `cross` in ticks. A start of 50 is thus 5 s,
// a cross time of 50 only 1 s.
data::CueLine sceneLine(std::int32_t start, int a, int b, int c, int cross, char curve = 'N') {
  data::CueLine line;
  // Zeroes the whole line first, so no field left unset below carries stray bytes into the store.
  std::memset(&line, 0, sizeof line);
  line.type = data::CueScene;
  line.startTime = start;
  line.body.scene.crossTicks = static_cast<std::uint16_t>(cross);
  line.body.scene.curve = curve;
  line.body.scene.slotA = static_cast<std::int16_t>(a);
  line.body.scene.slotB = static_cast<std::int16_t>(b);
  line.body.scene.slotC = static_cast<std::int16_t>(c);
  return line;
}

// Takes the type as a plain int so that a test can also pass numbers without a named cue type. The
// body stays zero.
data::CueLine typedLine(std::int32_t start, int type) {
  data::CueLine line;
  std::memset(&line, 0, sizeof line);
  line.type = static_cast<std::int16_t>(type);
  line.startTime = start;
  return line;
}

// The type is a parameter because chase and fade-out lines use the same body.
data::CueLine chaseLine(std::int32_t start, int type, int chase, int fade, int step, int cross) {
  data::CueLine line = typedLine(start, type);
  line.body.chase.fadeTicks = static_cast<std::uint16_t>(fade);
  line.body.chase.fadeCurve = 'N';
  line.body.chase.chase = static_cast<std::int16_t>(chase);
  line.body.chase.stepTicks = static_cast<std::uint16_t>(step);
  line.body.chase.crossTicks = static_cast<std::uint16_t>(cross);
  line.body.chase.crossCurve = 'N';
  return line;
}

// Owns a complete console without a tick thread. The engine refers to the show and the runner to
// the engine, so the order of the members matters.
struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<CueRunner> runner;
  Recorder recorder;

  Fixture() {
    EXPECT_TRUE(show->store.open());
    for (int i = 0; i < data::kDmxChannels; ++i) {
      // With a one-to-one patch and limits of 255, frame[n] can be compared directly with the
      // level of control channel n.
      show->livePatch[i] = static_cast<std::int16_t>(i < data::kControlChannels ? i : -1);
      show->limits.limit[i] = 255;
    }
    engine = std::make_unique<engine::Engine>(*show);
    runner = std::make_unique<CueRunner>(*engine, &recorder);
    // Scene slot s lights channel s with level 10 s + 5.
    for (int s = 0; s < 20; ++s) putScene(s, s, 10 * s + 5);
  }
  engine::Player& player(int p) { return engine->players[p]; }
  // Replaces the slot's whole scene: after putScene(6, 5, 30) slot 6 lights channel 5 only and no
  // longer channel 6.
  void putScene(int slot, int channel, int level) {
    data::Level levels[data::kControlChannels] = {};
    levels[channel] = static_cast<data::Level>(level);
    const std::int16_t number = static_cast<std::int16_t>(slot + 1);
    show->store.putScene(slot, &number, nullptr, levels);
  }
  void program(int p, const std::vector<data::CueLine>& lines) {
    // Without this, lines of a longer program written earlier would remain behind the new ones.
    std::memset(static_cast<void*>(&show->cueBuffer.halves[0]), 0, sizeof(data::CueProgram));
    for (std::size_t i = 0; i < lines.size(); ++i) show->cueBuffer.halves[0].lines[i] = lines[i];
    show->store.storeProgram(p);
  }
  // The range and mode go in before startRun, since the clock's starting time depends on the top
  // line.
  void start(int p, int top, int end, int mode = data::RunOnce) {
    player(p).topLine = static_cast<std::int16_t>(top);
    player(p).endLine = static_cast<std::int16_t>(end);
    player(p).mode = static_cast<std::int16_t>(mode);
    runner->startRun(p);
  }
  // n ticks, each followed by a scheduler pass over player p.
  int run(int p, int n) {
    // This pass before the first tick fires lines due at the starting time, so n ticks come with n
    // + 1 passes.
    int state = runner->advance(p);
    for (int i = 0; i < n; ++i) {
      engine->tick();
      state = runner->advance(p);
    }
    return state;
  }
  int current(int p) { return player(p).currentLine; }
  // Ticks until player p fires line `line` (at most `limit`); the count.
  int ticksUntilFired(int p, int line, int limit) {
    // Ticks before it looks, so the smallest count is 1. It compares the current line after a
    // whole pass, so a line followed by another in the same pass goes unseen.
    for (int t = 1; t <= limit; ++t) {
      engine->tick();
      runner->advance(p);
      if (current(p) == line) return t;
    }
    return -1;
  }
};

TEST(CueRunner, LineAtFiveSecondsFiresFiveSecondsAfterStart) {
  Fixture f;
  f.program(0, {sceneLine(50, 1, -1, -1, 0)});
  f.start(0, 0, 0);
  EXPECT_EQ(f.runner->advance(0), StateRun);
  EXPECT_EQ(f.current(0), -1);
  // 50 tenths at five ticks each.
  EXPECT_EQ(f.ticksUntilFired(0, 0, 400), 250);
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[1], 15);
  // Over needs both the end line fired and its fade finished; with a cross time of 0 one tick is
  // enough.
  EXPECT_EQ(f.runner->advance(0), StateOver);
}

TEST(CueRunner, RunFromLineThreeStartsAtItsTime) {
  Fixture f;
  f.program(2,
            {sceneLine(0, 0, -1, -1, 0), sceneLine(100, 1, -1, -1, 0), sceneLine(300, 2, -1, -1, 0),
             sceneLine(600, 3, -1, -1, 0), sceneLine(625, 4, -1, -1, 0)});
  f.start(2, 3, 4);
  f.runner->advance(2);
  EXPECT_EQ(f.current(2), 3);  // at once
  EXPECT_EQ(std::uint32_t{f.player(2).showTime}, 600u);
  EXPECT_EQ(f.ticksUntilFired(2, 4, 400), 125);  // 2.5 s later
}

TEST(CueRunner, EqualStartTimesFireInOnePassInLineOrder) {
  Fixture f;
  f.program(0, {typedLine(10, data::CueMidi), typedLine(10, data::CueSerialSend),
                typedLine(5, data::CueLdPlay), typedLine(30, data::CueMmcPlay)});
  f.start(0, 0, 3);
  f.run(0, 49);
  EXPECT_TRUE(f.recorder.sent.empty());
  f.run(0, 1);
  // The line earlier than its predecessor fires right after it.
  EXPECT_EQ(f.recorder.sent,
            (std::vector<int>{data::CueMidi, data::CueSerialSend, data::CueLdPlay}));
  EXPECT_EQ(f.current(0), 2);
}

TEST(CueRunner, PauseDelaysLaterCuesAndFadesGoOn) {
  Fixture f;
  // The first fade takes 1000 ticks, so it is still moving during the 500 ticks of the pause.
  f.program(0, {sceneLine(0, 1, -1, -1, 1000), sceneLine(100, 2, -1, -1, 0)});
  f.start(0, 0, 1);
  f.run(0, 10);
  EXPECT_EQ(f.current(0), 0);
  f.runner->pauseRun(0);
  EXPECT_EQ(f.runner->runState(0), StatePause);
  const int before = f.engine->frame[1];
  f.run(0, 500);                          // ten seconds paused
  EXPECT_GT(f.engine->frame[1], before);  // the cross-fade went on
  EXPECT_EQ(f.current(0), 0);
  f.runner->resumeRun(0);
  f.runner->resumeRun(0);  // a second resume changes nothing
  // Line 1 at 10 s: 10 ticks ran before the pause, so 490 remain.
  EXPECT_EQ(f.ticksUntilFired(0, 1, 1000), 490);
}

TEST(CueRunner, EndLineBeyondTheProgramEndsReady) {
  for (int mode : {data::RunOnce, data::RunRepeat}) {
    // 10 and 499 lie within the table but behind the last filled line, 900 lies beyond the table.
    // In each case the end line never fires, so the run goes to Ready instead of Over, and repeat
    // mode does not start it again.
    for (int end : {10, 499, 900}) {
      Fixture f;
      f.program(0, {sceneLine(0, 1, -1, -1, 0), sceneLine(5, 2, -1, -1, 0)});
      f.start(0, 0, end, mode);
      EXPECT_EQ(f.run(0, 100), StateReady) << mode << " " << end;
      EXPECT_EQ(f.current(0), 1);
      EXPECT_EQ(f.run(0, 100), StateReady);
    }
  }
  // A program filling all 500 lines with an end line beyond them.
  Fixture f;
  std::vector<data::CueLine> full(data::kProgramLines, typedLine(0, data::CueBlank));
  f.program(1, full);
  f.start(1, 0, 700);
  // All 500 lines are due at time 0, so the first pass fires them together.
  EXPECT_EQ(f.run(1, 1), StateReady);
  EXPECT_EQ(f.current(1), 499);
}

TEST(CueRunner, RepeatRestartsAtTopLineTime) {
  Fixture f;
  f.program(0, {sceneLine(20, 1, -1, -1, 0), sceneLine(40, 2, -1, -1, 0)});
  f.start(0, 0, 1, data::RunRepeat);
  EXPECT_EQ(f.ticksUntilFired(0, 1, 400), 200);
  // The pass that fired the end line found Over and restarted the clock.
  EXPECT_EQ(f.runner->runState(0), StateRun);
  EXPECT_EQ(f.ticksUntilFired(0, 0, 400), 100);  // line 0 again at 2 s
  EXPECT_EQ(f.ticksUntilFired(0, 1, 400), 100);

  // Repeat from a later top line restarts at that line's time.
  Fixture g;
  g.program(
      0, {sceneLine(0, 1, -1, -1, 0), sceneLine(100, 2, -1, -1, 0), sceneLine(150, 3, -1, -1, 0)});
  g.start(0, 1, 2, data::RunRepeat);
  g.runner->advance(0);
  EXPECT_EQ(g.current(0), 1);
  EXPECT_EQ(g.ticksUntilFired(0, 2, 400), 250);
  EXPECT_EQ(g.ticksUntilFired(0, 1, 400), 1);
}

TEST(CueRunner, OnceRunStaysOverWithClockStopped) {
  Fixture f;
  f.program(0, {sceneLine(0, 1, -1, -1, 50)});
  f.start(0, 0, 0);
  // Ten of the fade's 50 ticks have run, which gives End; the next 40 finish it and give Over.
  EXPECT_EQ(f.run(0, 10), StateEnd);  // fired, fade still running
  EXPECT_EQ(f.run(0, 40), StateOver);
  EXPECT_EQ(std::int16_t{f.player(0).clockRunning}, 0);
  f.runner->blackoutAll();
  // A blackout clears the layers but does not bring a finished run back to life.
  EXPECT_EQ(f.run(0, 5), StateOver);
  EXPECT_EQ(f.engine->frame[1], 0);
}

TEST(CueRunner, SceneParts) {
  struct Row {
    int a, b, c;
    int ch1, ch5, ch7;
  };
  const Row rows[] = {{-1, 5, -1, 0, 55, 0},
                      {1, 5, 7, 15, 55, 75},
                      {-1, -1, -1, 0, 0, 0},
                      {2000, 5, 30000, 0, 55, 0},
                      {-2, -1, 7, 0, 0, 75}};
  for (const Row& r : rows) {
    Fixture f;
    f.putScene(6, 5, 30);  // lower than slot 5 on channel 5
    // Begins with 30 on channel 5, so each row shows a replacement: rows without slot 5 must bring
    // the channel down to 0, the others must raise it to 55.
    f.runner->startSceneFade(0, 6, -1, -1, 0, 'N');
    f.engine->tick();
    f.runner->startSceneFade(0, r.a, r.b, r.c, 0, 'N');
    f.engine->tick();
    EXPECT_EQ(f.engine->frame[1], r.ch1) << r.a << r.b << r.c;
    EXPECT_EQ(f.engine->frame[5], r.ch5) << r.a << r.b << r.c;
    EXPECT_EQ(f.engine->frame[7], r.ch7) << r.a << r.b << r.c;
    const engine::Player& p = f.player(0);
    for (int k = 0; k < 3; ++k) {
      // A slot number outside the table, such as 2000 or -2, must be held as -1 and not as it was
      // given.
      const int s = p.sceneSlots[k];
      EXPECT_TRUE(s == -1 || (s >= 0 && s < data::kSceneSlots));
    }
  }
  // All three parts none: a fade to dark over the cross time.
  Fixture f;
  f.runner->startSceneFade(0, 9, -1, -1, 0, 'N');
  f.engine->tick();
  f.runner->startSceneFade(0, -1, -1, -1, 50, 'N');
  f.run(0, 25);
  // Halfway through the fade 95 has come down to 47.5, which shows as 48.
  EXPECT_EQ(f.engine->frame[9], 48);
  f.run(0, 25);
  EXPECT_EQ(f.engine->frame[9], 0);
}

TEST(CueRunner, ChaseStartsAndTheirNonEvents) {
  Fixture f;
  f.show->chases[3].stepCount = 2;
  f.show->chases[3].steps[0] = 4;
  f.show->chases[3].steps[1] = 5;
  // An empty chase changes nothing, not even the fade time.
  f.runner->startChase(0, 7, 33, 'A', 10, 0, 'N');
  EXPECT_EQ(std::int16_t{f.player(0).chase}, -1);
  EXPECT_EQ(std::uint16_t{f.player(0).chaseFadeTotal}, 0);
  // Fade-out with no chase held: nothing.
  f.runner->startChase(0, -1, 33, 'A', 0, 0, 'N');
  EXPECT_EQ(std::uint16_t{f.player(0).chaseFadeTotal}, 0);
  // Chase numbers naming no chase: nothing.
  for (int bad : {200, 5000, -2}) {
    f.runner->startChase(0, bad, 33, 'A', 10, 0, 'N');
    EXPECT_EQ(std::int16_t{f.player(0).chase}, -1);
  }
  // The calls that change nothing must also leave the store lock released.
  EXPECT_EQ(f.show->store.storeLock.load(), 0);

  f.runner->startChase(0, 3, 0, 'N', 10, 0, 'N');
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[4], 45);
  // Ten ticks per step and no cross time: these ticks take the chase to its second step, slot 5,
  // and slot 4 goes out at once.
  f.run(0, 10);
  EXPECT_EQ(f.engine->frame[5], 55);
  EXPECT_EQ(f.engine->frame[4], 0);
  f.runner->startChase(0, -1, 5, 'N', 0, 0, 'N');
  f.run(0, 5);
  EXPECT_EQ(std::int16_t{f.player(0).chase}, -1);
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[5], 0);
}

TEST(CueRunner, ChaseLinesFromTheProgram) {
  Fixture f;
  f.show->chases[2].stepCount = 1;
  f.show->chases[2].steps[0] = 8;
  // The fade-out line carries a chase number; it still only fades out.
  f.program(0, {chaseLine(0, data::CueChase, 2, 0, 0, 0),
                chaseLine(10, data::CueChaseFadeOut, 2, 0, 0, 0),
                chaseLine(20, data::CueChase, 400, 0, 0, 0)});
  f.start(0, 0, 2);
  f.run(0, 1);
  EXPECT_EQ(f.engine->frame[8], 85);
  // The fade-out line at 10 tenths fires after tick 50; tick 51 then takes the light away.
  f.run(0, 50);
  EXPECT_EQ(f.current(0), 1);
  EXPECT_EQ(f.engine->frame[8], 0);
  // Chase number 400 names no chase, yet its line still counts as fired, so the run reaches its
  // end line and goes Over.
  EXPECT_EQ(f.run(0, 60), StateOver);
  EXPECT_EQ(std::int16_t{f.player(0).chase}, -1);
}

TEST(CueRunner, StopKeepsLevelsBlackoutClearsThem) {
  Fixture f;
  f.program(0, {sceneLine(0, 1, -1, -1, 0), sceneLine(100, 2, -1, -1, 0)});
  f.program(1, {sceneLine(0, 3, -1, -1, 0), sceneLine(100, 4, -1, -1, 0)});
  f.start(0, 0, 1);
  f.start(1, 0, 1);
  // run(0, ...) passes over player 0 only, so player 1 needs its own pass here to fire its first
  // line.
  f.runner->advance(1);
  f.run(0, 5);
  f.runner->stopCues(0);
  EXPECT_EQ(f.runner->runState(0), StateReady);
  f.run(0, 600);
  EXPECT_EQ(f.engine->frame[1], 15);  // stop: still on stage
  EXPECT_EQ(f.engine->frame[2], 0);   // and no more cues

  f.runner->blackoutAll();
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[1], 0);
  EXPECT_EQ(f.engine->frame[3], 0);
  EXPECT_EQ(f.recorder.sent, std::vector<int>{99});
  // Program 1 kept running and brings light back with its next cue.
  EXPECT_EQ(f.runner->runState(1), StateRun);
  for (int t = 0; t < 600 && f.current(1) != 1; ++t) {
    f.engine->tick();
    f.runner->advance(1);
  }
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[4], 45);

  f.runner->stopAllCues();
  for (int p = 0; p < engine::kPlayers; ++p) EXPECT_EQ(f.runner->runState(p), StateReady);
}

TEST(CueRunner, EquipmentCuesAndNullEquipment) {
  Fixture f;
  std::vector<data::CueLine> lines;
  // Makes one line for each type from 1 to 20, with type 1 standing in at index 0 too, so that
  // line n has type n from there on.
  for (int type = 0; type <= 20; ++type) lines.push_back(typedLine(0, type == 0 ? 1 : type));
  f.program(0, lines);
  f.start(0, 0, static_cast<int>(lines.size()) - 1);
  f.run(0, 1);
  // Type 12 and those from 16 on send nothing to the equipment.
  EXPECT_EQ(f.recorder.sent, (std::vector<int>{6, 7, 8, 9, 10, 11, 13, 14, 15}));
  f.runner->setEquipment(nullptr);
  f.start(0, 0, static_cast<int>(lines.size()) - 1);
  // With no equipment the cues are skipped but the lines still fire, so the run ends as usual. The
  // blackout below adds no mark either, which keeps the count at nine.
  EXPECT_EQ(f.run(0, 1), StateOver);
  f.runner->blackoutAll();
  EXPECT_EQ(f.recorder.sent.size(), 9u);
}

TEST(CueRunner, RangesAndPlayersOutsideTheTables) {
  Fixture f;
  f.program(0, {sceneLine(0, 1, -1, -1, 0)});
  for (int top : {-1, 500, 32767, -32768}) {
    f.start(0, top, 0);
    EXPECT_NE(f.run(0, 2), StateRun) << top;
    EXPECT_EQ(f.current(0), -1);
  }
  for (int p : {-1, 16, 1000}) {
    f.runner->startRun(p);
    f.runner->pauseRun(p);
    f.runner->resumeRun(p);
    f.runner->stopCues(p);
    f.runner->fireLine(p, 0);
    f.runner->startSceneFade(p, 1, 2, 3, 0, 'N');
    f.runner->startChase(p, 0, 0, 'N', 0, 0, 'N');
    // Any level array will do here, as a player outside the range must not be changed.
    f.runner->showLevelsNow(p, f.engine->frame);
    EXPECT_EQ(f.runner->advance(p), StateReady);
    EXPECT_EQ(f.runner->runState(p), StateReady);
  }
  f.runner->fireLine(0, 500);
  f.runner->fireLine(0, -1);
  EXPECT_FALSE(f.runner->isDue(0, 1000, 500));
  // 499 is the last line of a program, so none follows it.
  EXPECT_EQ(f.runner->lineAfter(0, 499), -1);
}

TEST(CueRunner, ShowLevelsNowCutsAtOnce) {
  Fixture f;
  data::Level levels[data::kControlChannels] = {};
  levels[42] = 201;
  // A slow fade is under way, which the levels must replace at once instead of waiting for it or
  // mixing with it.
  f.runner->startSceneFade(0, 1, -1, -1, 300, 'S');
  f.runner->showLevelsNow(0, levels);
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[42], 201);
  // The levels come from the caller and not from a stored scene, so no slot may still be named.
  EXPECT_EQ(std::int16_t{f.player(0).sceneSlots[0]}, -1);
  EXPECT_EQ(f.show->store.storeLock.load(), 0);
}

TEST(CueRunner, ReadTenthsCountsFiveTicksATenth) {
  Fixture f;
  f.program(0, {sceneLine(1000, 1, -1, -1, 0)});
  f.start(0, 0, 0);
  // No advance is called: the clock belongs to the tick. 14 ticks are 2.8 tenths, and the part
  // below a whole tenth is dropped.
  for (int t = 0; t < 14; ++t) f.engine->tick();
  EXPECT_EQ(f.runner->readTenths(0), 2u);
}

}  // namespace
}  // namespace dimoria::control
