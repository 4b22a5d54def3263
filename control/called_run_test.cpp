#include "control/called_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace dimoria::control {
namespace {

class Recorder : public EquipmentCues {
 public:
  std::vector<int> sent;  // cue types in firing order
  void sendMidiCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendMmcCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendLaserDiscCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void sendSerialTextCue(const data::CueLine& line) override { sent.push_back(line.type); }
  void stopLaserDiscForBlackout() override {}
};

data::CueLine typedLine(std::int32_t start, int type) {
  data::CueLine line;
  std::memset(&line, 0, sizeof line);
  line.type = static_cast<std::int16_t>(type);
  line.startTime = start;
  return line;
}

data::CueLine sceneLine(std::int32_t start, int a, int b, int cross, char curve = 'N') {
  data::CueLine line = typedLine(start, data::CueScene);
  line.body.scene.crossTicks = static_cast<std::uint16_t>(cross);
  line.body.scene.curve = curve;
  line.body.scene.slotA = static_cast<std::int16_t>(a);
  line.body.scene.slotB = static_cast<std::int16_t>(b);
  line.body.scene.slotC = -1;
  return line;
}

data::CueLine chaseLine(std::int32_t start, int type, int chase, int fade, int step, int cross) {
  data::CueLine line = typedLine(start, type);
  line.body.chase.fadeTicks = static_cast<std::uint16_t>(fade);
  line.body.chase.fadeCurve = 'N';
  line.body.chase.chase = static_cast<std::int16_t>(chase);
  line.body.chase.stepTicks = static_cast<std::uint16_t>(step);
  line.body.chase.crossTicks = static_cast<std::uint16_t>(cross);
  line.body.chase.crossCurve = 'C';
  return line;
}

// Seven cues: cross-fades along different curves, two lines at one time, a
// MIDI line, a line timed before its predecessor, a chase started and faded
// out while a fade runs.
std::vector<data::CueLine> sevenCues() {
  return {
      sceneLine(10, 1, -1, 40),                            // cue 1 at 1.0 s
      sceneLine(30, 2, 3, 60, 'S'),                        // cue 2 at 3.0 s
      typedLine(30, data::CueMidi),                        //   same time
      chaseLine(45, data::CueChase, 0, 30, 20, 10),        // cue 3 at 4.5 s
      sceneLine(60, 4, -1, 100, 'A'),                      // cue 4 at 6.0 s
      sceneLine(55, 5, -1, 0),                             //   earlier: fires with it
      chaseLine(80, data::CueChaseFadeOut, -1, 50, 0, 0),  // cue 5 at 8.0 s
      sceneLine(90, 6, -1, 75, 'O'),                       // cue 6 at 9.0 s
      sceneLine(120, -1, -1, 50),                          // cue 7 at 12.0 s: to dark
  };
}

struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<CueRunner> runner;
  Recorder recorder;

  Fixture() {
    EXPECT_TRUE(show->store.open());
    for (int i = 0; i < data::kDmxChannels; ++i) {
      show->livePatch[i] = static_cast<std::int16_t>(i < data::kControlChannels ? i : -1);
      show->limits.limit[i] = 255;
    }
    engine = std::make_unique<engine::Engine>(*show);
    runner = std::make_unique<CueRunner>(*engine, &recorder);
    // Scene slot s lights channel s at 40 s + 15 and channel 20 at 30 s.
    for (int s = 0; s < 10; ++s) {
      data::Level levels[data::kControlChannels] = {};
      levels[s] = static_cast<data::Level>(40 * s + 15);
      levels[20] = static_cast<data::Level>(30 * s);
      const std::int16_t number = static_cast<std::int16_t>(s + 1);
      show->store.putScene(s, &number, nullptr, levels);
    }
    // Chase 1 steps through slots 7, 8, 9.
    show->chases[0].stepCount = 3;
    for (int k = 0; k < data::kChaseSteps; ++k) show->chases[0].steps[k] = -1;
    show->chases[0].steps[0] = 7;
    show->chases[0].steps[1] = 8;
    show->chases[0].steps[2] = 9;
    program(0, sevenCues());
  }
  engine::Player& player(int p = 0) { return engine->players[p]; }
  void program(int p, const std::vector<data::CueLine>& lines) {
    std::memset(static_cast<void*>(&show->cueBuffer.halves[0]), 0, sizeof(data::CueProgram));
    for (std::size_t i = 0; i < lines.size(); ++i) show->cueBuffer.halves[0].lines[i] = lines[i];
    show->store.storeProgram(p);
  }
  void start(bool called, int top = 0, int end = 8, int mode = data::RunOnce) {
    player().topLine = static_cast<std::int16_t>(top);
    player().endLine = static_cast<std::int16_t>(end);
    player().mode = static_cast<std::int16_t>(mode);
    runner->setCalled(0, called);
    runner->startRun(0);
  }
  std::vector<data::Level> frame() const {
    return std::vector<data::Level>(engine->frame, engine->frame + data::kDmxChannels);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      engine->tick();
      runner->advance(0);
    }
  }
  int current() { return player().currentLine; }
  int next() { return player().nextLine; }
};

TEST(CalledRun, GoAtTheCueTimesGivesTheFramesOfTheTimedRun) {
  constexpr int kTicks = 1000;
  Fixture timed;
  timed.start(false);
  std::vector<std::vector<data::Level>> timedFrames;
  std::set<int> fireTicks;
  timed.runner->advance(0);
  for (int t = 1; t <= kTicks; ++t) {
    timed.engine->tick();
    const int before = timed.current();
    timed.runner->advance(0);
    if (timed.current() != before) fireTicks.insert(t);
    timedFrames.push_back(timed.frame());
  }
  ASSERT_EQ(fireTicks.size(), 7u);  // seven cues, each one pass

  Fixture called;
  called.start(true);
  called.runner->advance(0);
  std::vector<std::vector<data::Level>> calledFrames;
  for (int t = 1; t <= kTicks; ++t) {
    called.engine->tick();
    called.runner->advance(0);
    if (fireTicks.count(t)) {
      EXPECT_EQ(goNext(*called.runner, 0), CallResult::Fired) << t;
    }
    calledFrames.push_back(called.frame());
  }
  for (int t = 0; t < kTicks; ++t) {
    ASSERT_EQ(calledFrames[t], timedFrames[t]) << "tick " << t + 1;
  }
  EXPECT_EQ(called.recorder.sent, timed.recorder.sent);
  EXPECT_EQ(called.recorder.sent, std::vector<int>{data::CueMidi});
  // The last cue is fired: a further GO does nothing.
  EXPECT_EQ(goNext(*called.runner, 0), CallResult::AtEnd);
  EXPECT_EQ(called.frame(), timedFrames.back());
}

TEST(CalledRun, TheClockStandsBetweenGos) {
  Fixture f;
  f.start(true);
  f.ticks(2000);  // 40 s: the timed run would have fired everything
  EXPECT_EQ(f.current(), -1);
  EXPECT_EQ(f.next(), 0);
  EXPECT_EQ(goNext(*f.runner, 0), CallResult::Fired);
  EXPECT_EQ(f.current(), 0);
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 10u);
  f.ticks(500);
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 10u);
  EXPECT_EQ(f.frame()[1], 55);  // cue 1's fade ran to its end meanwhile
  // Two lines at one time fire with one GO; so does a line timed earlier.
  EXPECT_EQ(goNext(*f.runner, 0), CallResult::Fired);
  EXPECT_EQ(f.current(), 2);
  goNext(*f.runner, 0);
  goNext(*f.runner, 0);
  EXPECT_EQ(f.current(), 5);
  EXPECT_EQ(f.next(), 6);
  EXPECT_EQ(f.runner->runState(0), StateRun);
}

TEST(CalledRun, GoOnATimedProgramOrPastTheEndDoesNothing) {
  Fixture f;
  f.start(false);
  EXPECT_EQ(goNext(*f.runner, 0), CallResult::NotCalled);
  EXPECT_EQ(goBack(*f.runner, 0, 0), CallResult::NotCalled);
  EXPECT_EQ(goToLine(*f.runner, 0, 3), CallResult::NotCalled);
  EXPECT_EQ(f.current(), -1);

  Fixture g;
  g.program(0, {sceneLine(10, 1, -1, 0), sceneLine(20, 2, -1, 0)});
  g.start(true, 0, 1);
  EXPECT_EQ(goNext(*g.runner, 0), CallResult::Fired);
  EXPECT_EQ(goNext(*g.runner, 0), CallResult::Fired);
  g.ticks(1);
  EXPECT_EQ(g.runner->runState(0), StateOver);
  EXPECT_EQ(goNext(*g.runner, 0), CallResult::AtEnd);
  EXPECT_EQ(g.current(), 1);
  g.ticks(1);
  EXPECT_EQ(g.frame()[2], 95);
}

TEST(CalledRun, RepeatRunComesBackToItsTopLineWithoutItsClock) {
  Fixture f;
  f.program(0, {sceneLine(10, 1, -1, 0), sceneLine(20, 2, -1, 0), sceneLine(30, 3, -1, 0)});
  f.start(true, 1, 2, data::RunRepeat);
  goNext(*f.runner, 0);
  goNext(*f.runner, 0);
  f.ticks(200);
  EXPECT_EQ(f.next(), 1);  // rewound to the top line, waiting for a GO
  EXPECT_EQ(f.current(), 2);
  EXPECT_EQ(f.frame()[3], 135);
  EXPECT_EQ(goNext(*f.runner, 0), CallResult::Fired);
  f.ticks(1);
  EXPECT_EQ(f.current(), 1);
  EXPECT_EQ(f.frame()[2], 95);
}

TEST(CalledRun, StoppedProgramStartsAtItsTopLineOnGo) {
  Fixture f;
  f.start(true, 4, 8);
  f.runner->stopCues(0);
  EXPECT_EQ(goNext(*f.runner, 0), CallResult::Fired);
  EXPECT_EQ(f.current(), 5);  // line 4 and the earlier-timed line 5
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 60u);
}

TEST(CalledRun, BackFadesToThePreviousCuesLookAndSendsNothing) {
  Fixture f;
  f.start(true);
  for (int k = 0; k < 3; ++k) {  // cues 1 to 3: scene 2 + 3 and chase 1
    goNext(*f.runner, 0);
    f.ticks(120);
  }
  goNext(*f.runner, 0);  // cue 4: scene 5 at once (line 5 cuts)
  f.ticks(120);
  EXPECT_EQ(f.frame()[5], 215);
  const std::size_t sent = f.recorder.sent.size();

  EXPECT_EQ(goBack(*f.runner, 0, 50), CallResult::Fired);
  EXPECT_EQ(f.current(), 3);
  EXPECT_EQ(f.next(), 4);
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 45u);
  f.ticks(25);
  EXPECT_GT(f.frame()[5], 0);
  EXPECT_LT(f.frame()[5], 215);
  f.ticks(25);
  // Cue 3's look: scenes 2 and 3 merged, channel 5 dark, the chase going on.
  EXPECT_EQ(f.frame()[5], 0);
  EXPECT_EQ(f.frame()[2], 95);
  EXPECT_EQ(f.frame()[3], 135);
  EXPECT_EQ(std::int16_t{f.player().chase}, 0);
  EXPECT_EQ(f.recorder.sent.size(), sent);

  // Back past the MIDI cue: nothing is sent again.
  EXPECT_EQ(goBack(*f.runner, 0, 0), CallResult::Fired);
  EXPECT_EQ(f.current(), 2);
  f.ticks(40);  // the chase fades out: cue 2 had none
  EXPECT_EQ(std::int16_t{f.player().chase}, -1);
  EXPECT_EQ(f.recorder.sent.size(), sent);
  // GO fires the cue backed out of with its own times.
  EXPECT_EQ(goNext(*f.runner, 0), CallResult::Fired);
  EXPECT_EQ(f.current(), 3);
  EXPECT_EQ(std::int16_t{f.player().chase}, 0);
  EXPECT_EQ(std::uint16_t{f.player().chaseFadeRemaining}, 30);
}

TEST(CalledRun, BackBringsBackAChaseThatWasFadedOut) {
  Fixture f;
  f.start(true);
  for (int k = 0; k < 5; ++k) goNext(*f.runner, 0);  // cue 5 fades the chase out
  f.ticks(60);
  EXPECT_EQ(std::int16_t{f.player().chase}, -1);
  EXPECT_EQ(goBack(*f.runner, 0, 10), CallResult::Fired);
  EXPECT_EQ(f.current(), 5);
  EXPECT_EQ(std::int16_t{f.player().chase}, 0);
  EXPECT_EQ(std::uint16_t{f.player().stepTotal}, 20);
  f.ticks(10);
  EXPECT_EQ(std::int16_t{f.player().master}, 255);
}

TEST(CalledRun, BackFromTheFirstCueOrWithoutARunIsRefused) {
  Fixture f;
  f.start(true);
  EXPECT_EQ(goBack(*f.runner, 0, 50), CallResult::NoPrevious);
  goNext(*f.runner, 0);
  EXPECT_EQ(goBack(*f.runner, 0, 50), CallResult::NoPrevious);
  EXPECT_EQ(f.current(), 0);
  EXPECT_EQ(f.next(), 1);
}

TEST(CalledRun, GoToCueJumpsAndFiresLikeGo) {
  Fixture f;
  f.start(true, 0, 7);
  EXPECT_EQ(goToLine(*f.runner, 0, 7), CallResult::Fired);
  EXPECT_EQ(f.current(), 7);
  EXPECT_EQ(f.next(), -1);  // line 7 is the end line
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 90u);
  EXPECT_EQ(std::uint16_t{f.player().fadeRemaining}, 75);
  // Back to an earlier cue, then on from there.
  EXPECT_EQ(goToLine(*f.runner, 0, 1), CallResult::Fired);
  EXPECT_EQ(f.current(), 2);
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 30u);
  EXPECT_EQ(f.recorder.sent.size(), 1u);
  for (int line : {-1, 8, 9, 499, 500}) {
    EXPECT_EQ(goToLine(*f.runner, 0, line), CallResult::OutOfRange) << line;
  }
  EXPECT_EQ(f.current(), 2);
}

TEST(CalledRun, SwitchingModesKeepsTheClockWhereItStands) {
  Fixture f;
  f.start(false);
  f.ticks(160);  // 3.2 s: cues 1 and 2 fired
  EXPECT_EQ(f.current(), 2);
  f.runner->setCalled(0, true);
  f.ticks(500);
  EXPECT_EQ(f.current(), 2);
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 32u);
  goNext(*f.runner, 0);  // cue 3 at 4.5 s
  EXPECT_EQ(f.current(), 3);
  // Back on its clock from 4.5 s: cue 4 at 6.0 s comes 75 ticks later.
  f.runner->setCalled(0, false);
  int t = 0;
  while (f.current() == 3 && t < 500) {
    f.ticks(1);
    ++t;
  }
  EXPECT_EQ(t, 75);
  EXPECT_EQ(f.current(), 5);
}

TEST(CalledRun, PauseAndResumeLeaveTheCalledClockStill) {
  Fixture f;
  f.start(true);
  goNext(*f.runner, 0);
  f.runner->pauseRun(0);
  f.runner->resumeRun(0);
  f.ticks(100);
  EXPECT_EQ(std::uint32_t{f.player().showTime}, 10u);
  EXPECT_EQ(std::int16_t{f.player().clockRunning}, 0);
}

TEST(CalledRun, CuesAreTheLinesOneGoFires) {
  Fixture f;
  const data::CueProgram& program = f.show->cueBuffer.halves[0];
  f.show->store.loadProgram(0, 0);
  struct Row {
    int top, end, line;
    int first, last;
    std::uint32_t time;
  };
  const Row
      rows
          [] =
              {
                  {0, 8, 0, 0, 0, 10}, {0, 8, 2, 1, 2, 30},  {0, 8, 1, 1, 2, 30},
                  {0, 8, 5, 4, 5, 60}, {0, 8, 8, 8, 8, 120}, {4, 8, 4, 4, 5, 60},
                  {0, 4, 4, 4, 4, 60},  // the end line cuts the cue short
              };
  for (const Row& r : rows) {
    const auto span = cueHolding(program, r.top, r.end, r.line);
    ASSERT_TRUE(span) << r.line;
    EXPECT_EQ(span->first, r.first) << r.line;
    EXPECT_EQ(span->last, r.last) << r.line;
    EXPECT_EQ(span->time, r.time) << r.line;
  }
  EXPECT_FALSE(cueHolding(program, 4, 8, 3));   // before the top line
  EXPECT_FALSE(cueHolding(program, 0, 8, 9));   // after the program's lines
  EXPECT_FALSE(cueHolding(program, 9, 12, 9));  // an empty top line
}

TEST(CalledRun, TheLookOfACue) {
  Fixture f;
  f.show->store.loadProgram(0, 0);
  const data::CueProgram& program = f.show->cueBuffer.halves[0];
  CueLook look = lookAtCue(*f.show, program, 0, 3);
  EXPECT_EQ(look.slots[0], 2);
  EXPECT_EQ(look.slots[1], 3);
  EXPECT_EQ(look.chaseLine, 3);
  look = lookAtCue(*f.show, program, 0, 6);
  EXPECT_EQ(look.slots[0], 5);
  EXPECT_EQ(look.chaseLine, -1);
  look = lookAtCue(*f.show, program, 4, 4);  // nothing before the top line counts
  EXPECT_EQ(look.slots[0], 4);
  EXPECT_EQ(look.chaseLine, -1);
  f.show->chases[0].stepCount = 0;  // a chase without steps never runs
  EXPECT_EQ(lookAtCue(*f.show, program, 0, 3).chaseLine, -1);
}

TEST(CalledRun, BackTimeInTicks) {
  EXPECT_EQ(backTicksOf(1.0), 50);
  EXPECT_EQ(backTicksOf(0.0), 0);
  EXPECT_EQ(backTicksOf(-3.0), 0);
  EXPECT_EQ(backTicksOf(0.01), 1);
  EXPECT_EQ(backTicksOf(2000.0), 65535);
}

}  // namespace
}  // namespace dimoria::control
