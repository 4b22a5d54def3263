#include "control/run_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "control/screen_harness.h"
#include "data/cue_line.h"
#include "data/level_text.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::control {
namespace {

using ui::fKey;
using ui::kKeyEnter;
using ui::kKeyEsc;

// Program 1: a scene cut (channel 1 at 200) at 0.5 s, then a blank at 60 s
// that keeps it running; the other programs one blank line each.
struct Fixture {
  ScreenHarness h;
  Fixture() {
    h.scene(0, 1, {{0, 200}});
    h.show->store.loadProgram(0, 0);
    auto& lines = h.show->cueBuffer.halves[0].lines;
    lines[1].type = data::CueScene;
    lines[1].startTime = 5;
    lines[1].body.scene = {0, 'N', 0, -1, -1, {0, 0}};
    lines[2].type = data::CueBlank;
    lines[2].startTime = 600;
    h.show->store.storeProgram(0);
    h.services.cueLine = [](int, int line) {
      return ui::TextPieces{{line < 0 ? "none" : "line" + std::to_string(line)}};
    };
  }
  void run(RunEntry mode = kEntryFromMenu) { runInternalClock(h.services, mode); }
  data::Level mix(int channel) {
    platform::GateHold hold(h.show->gate);
    return h.engine->mix[channel];
  }
  // The player-table row of player i (screen row 7 + i, from column 40).
  std::string playerRow(int i) const { return h.text(40, 7 + i, 36); }
  // The show time of the selected program and the grid cell of channel 1.
  std::string showTime() const { return h.text(23, 5, 10); }
  std::string channel1() const { return h.text(9, 8, 2); }
  int highlightedPlayer() const {
    for (int i = 0; i < data::kPrograms; ++i) {
      if ((h.terminal.cellAt(40, 7 + i).attr >> 4) == 2) return i;
    }
    return -1;
  }
  // Leaves a running screen: Esc, then Yes to the finish question.
  void leaveRunning(int delayMs = 100) {
    h.key(kKeyEsc, delayMs);
    h.key('y');
    h.key(kKeyEnter);
  }
};

TEST(RunScreen, EscLeavesAtOnceWhenEveryPlayerIsIdleAndWritesTheSettings) {
  Fixture f;
  f.h.key(kKeyEsc);
  f.run();
  EXPECT_EQ(f.h.terminal.keysLeft(), 0u);
  EXPECT_EQ(f.h.fileBytes("DMRDATA.ENV").size(), sizeof(data::SystemSettings));
  EXPECT_EQ(std::int16_t{f.h.engine->triggersArmed}, 0);
}

TEST(RunScreen, StartedProgramFiresItsCueAndEscAsksFirst) {
  Fixture f;
  data::Level seen = 0;
  std::string row;
  f.h.key(fKey(5));
  f.h.at(950, [&] {
    seen = f.mix(0);
    row = f.playerRow(0);
  });
  f.h.key(kKeyEsc, 900);
  f.h.key(kKeyEnter);  // No: the screen stays
  EXPECT_NO_THROW(f.leaveRunning());
  f.run();
  EXPECT_EQ(seen, 200);
  EXPECT_NE(row.find("RN   2. "), std::string::npos) << row;
  EXPECT_EQ(f.h.terminal.keysLeft(), 0u);
  // Leaving stops the clocks but keeps the levels.
  EXPECT_EQ(f.h.runner->runState(0), StateReady);
  EXPECT_EQ(f.mix(0), 200);
}

// The running program's clock is handed to the timecode output; nothing
// once the run has stopped.
TEST(RunScreen, RunningClockGoesToTheTimecodeOutput) {
  struct Recorded final : platform::TimecodeOutput {
    Recorded() : TimecodeOutput(platform::TimecodeRate::Fps25) {}
    std::string describe() const override { return "recorded"; }
    bool openDestination() override { return true; }
    void closeDestination() override {}
    void frame(const platform::Timecode&, bool, std::uint64_t) override {}
  } out;
  Fixture f;
  f.h.services.timecodeOut = &out;
  bool runningAt = false;
  std::uint64_t clockAt = 0;
  f.h.key(fKey(5));
  f.h.at(1100, [&] {
    runningAt = out.running();
    clockAt = out.clockMs();
  });
  f.h.key(fKey(6), 1500);  // stop at 1600 ms
  f.h.key(kKeyEsc);
  f.run();
  EXPECT_TRUE(runningAt);
  EXPECT_NEAR(static_cast<double>(clockAt), 1000.0, 40.0);
  EXPECT_FALSE(out.running());
}

TEST(RunScreen, ProgramSelectionWraps) {
  Fixture f;
  int seen[3] = {-2, -2, -2};
  f.h.at(50, [&] { seen[0] = f.highlightedPlayer(); });
  f.h.key(ui::kKeyUp, 100);
  f.h.at(150, [&] { seen[1] = f.highlightedPlayer(); });
  f.h.key(ui::kKeyDown, 100);
  f.h.at(250, [&] { seen[2] = f.highlightedPlayer(); });
  f.h.key(kKeyEsc, 100);
  f.run();
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 15);  // Up from program 1 selected 16
  EXPECT_EQ(seen[2], 0);   // Down from 16 selected 1
}

TEST(RunScreen, EntryFromMenuResetsRangesEntryFromContactKeepsThem) {
  Fixture f;
  f.h.engine->players[0].topLine = 1;
  f.h.engine->players[0].endLine = 1;
  f.h.key(kKeyEsc);
  f.run(kEntryStarted);
  EXPECT_EQ(std::int16_t{f.h.engine->players[0].topLine}, 1);
  f.h.key(kKeyEsc);
  f.run(kEntryFromMenu);
  EXPECT_EQ(std::int16_t{f.h.engine->players[0].topLine}, 0);
  EXPECT_EQ(std::int16_t{f.h.engine->players[0].endLine}, 2);
  EXPECT_EQ(std::int16_t{f.h.engine->players[5].endLine}, 0);  // a one-line program
}

TEST(RunScreen, TheGridFollowsTheKeptView) {
  Fixture f;
  f.h.key(fKey(4));
  f.h.key(kKeyEsc);
  f.run();
  EXPECT_EQ(f.h.services.memory.get<RunScreenMemory>().dmxView, 1);
  // The next visit opens on the DMX view; F4 goes back to the control view.
  bool dmxLabel = false;
  bool controlLabel = false;
  f.h.at(f.h.terminal.nowMs() + 50, [&] { dmxLabel = f.h.shows("DMX512出力表示"); });
  f.h.key(fKey(4), 100);
  f.h.at(f.h.terminal.nowMs() + 150, [&] { controlLabel = f.h.shows("ｺﾝﾄﾛｰﾙ出力表示"); });
  f.h.key(kKeyEsc, 100);
  f.run();
  EXPECT_TRUE(dmxLabel);
  EXPECT_TRUE(controlLabel);
  EXPECT_EQ(f.h.services.memory.get<RunScreenMemory>().dmxView, 0);
}

TEST(RunScreen, F8OnARunningPlayerAndF6Darkens) {
  Fixture f;
  std::uint32_t tenths = 0;
  data::Level beforeStop = 0;
  f.h.key(fKey(5));
  f.h.key(fKey(8), 800);
  f.h.at(950, [&] {
    tenths = f.h.runner->readTenths(0);
    beforeStop = f.mix(0);
  });
  f.h.key(fKey(6), 100);
  f.h.key(kKeyEsc, 100);
  f.run();
  EXPECT_GE(tenths, 8u);  // the clock kept running through F8
  EXPECT_EQ(beforeStop, 200);
  EXPECT_EQ(f.mix(0), 0);  // F6 reset the player
}

// The desk writes a field only when its text changes: waiting, it writes
// nothing; while a program runs, only the show time, once a tenth.
TEST(RunScreen, OnlyChangedFieldsAreWritten) {
  Fixture f;
  std::uint64_t idle[2] = {}, running[2] = {};
  std::string before, after, clocks[2];
  f.h.at(300, [&] { idle[0] = f.h.screen.cellWrites(); });
  f.h.at(800, [&] {
    idle[1] = f.h.screen.cellWrites();
    before = f.channel1();
  });
  f.h.key(fKey(5), 900);  // the cut to 200 comes at 0.5 s of show time
  f.h.at(2000, [&] {
    running[0] = f.h.screen.cellWrites();
    after = f.channel1();
    clocks[0] = f.showTime();
  });
  f.h.at(3000, [&] {
    running[1] = f.h.screen.cellWrites();
    clocks[1] = f.showTime();
  });
  f.leaveRunning(2300);
  f.run();
  EXPECT_EQ(idle[1] - idle[0], 0u);
  EXPECT_EQ(before, data::levelText(0));
  EXPECT_EQ(after, data::levelText(200));
  EXPECT_EQ(clocks[0].substr(0, 7), "00:00:0");
  EXPECT_NE(clocks[0], clocks[1]);
  // Ten tenths in that second, each one rewrite of the 16 cells of the
  // show time and status: nothing else was written.
  EXPECT_LE(running[1] - running[0], 11u * 16u);
  EXPECT_GT(running[1] - running[0], 0u);
}

// A fade redraws the desk on every other tick at most, and its last step
// is on the screen within 40 ms of the tick that made it.
TEST(RunScreen, AFadeIsDrawnPacedAndItsLastStepOnTime) {
  Fixture f;
  f.h.show->store.loadProgram(0, 0);
  f.h.show->cueBuffer.halves[0].lines[1].body.scene.crossTicks = 50;  // 0 to 200 in 1 s
  f.h.show->store.storeProgram(0);
  struct Moment {
    std::uint64_t ms;
    int mix;
    std::string shown;
    int presents;
  };
  std::vector<Moment> moments;
  f.h.afterEveryMoment([&](std::uint64_t now) {
    moments.push_back({now, f.mix(0), f.channel1(), f.h.terminal.presents()});
  });
  f.h.key(fKey(5), 100);
  f.leaveRunning(3000);
  f.run();
  auto firstWith = [&](auto&& wanted) {
    return std::find_if(moments.begin(), moments.end(), wanted);
  };
  const auto start = firstWith([](const Moment& m) { return m.mix > 0; });
  const auto end = firstWith([](const Moment& m) { return m.mix == 200; });
  ASSERT_NE(end, moments.end());
  const auto drawn = std::find_if(end, moments.end(),
                                  [](const Moment& m) { return m.shown == data::levelText(200); });
  ASSERT_NE(drawn, moments.end());
  EXPECT_LE(drawn->ms - end->ms, 40u);
  // The grid's cells change on each of the fade's 50 ticks; the screen
  // follows on every other tick (no cue comes due meanwhile, nothing
  // blinks) and at the last step.
  EXPECT_GE(end->ms - start->ms, 960u);
  const int presents = drawn->presents - start->presents;
  EXPECT_LE(presents, 27);
  EXPECT_GE(presents, 20);
}

// The cue rows are made from the show's data only when their lines change
// or a key came (keys are what change the data), and then show it as it is.
TEST(RunScreen, CueRowsAreMadeAgainAfterAKey) {
  Fixture f;
  std::string word = "old";
  int made = 0;
  f.h.services.cueLine = [&](int, int line) {
    ++made;
    return ui::TextPieces{{word + std::to_string(line)}};
  };
  int madeAt[2] = {};
  std::string rows[2];
  f.h.at(300, [&] {
    madeAt[0] = made;
    word = "new";
  });
  f.h.at(800, [&] {
    madeAt[1] = made;
    rows[0] = f.h.text(16, 2, 5);
  });
  f.h.key(fKey(1), 900);  // the run mode it already has: only a key
  f.h.at(1200, [&] { rows[1] = f.h.text(16, 2, 5); });
  f.h.key(kKeyEsc, 400);
  f.run();
  EXPECT_EQ(madeAt[1], madeAt[0]);
  EXPECT_EQ(rows[0], "old-1");
  EXPECT_EQ(rows[1], "new-1");
}

// Cells drawn over (a window in front, a restored screen) are drawn again
// at the next pass, though their text did not change.
TEST(RunScreen, FieldsDrawnOverAreDrawnAgain) {
  Fixture f;
  struct Span {
    int x, y, n;
  };
  // Player 3's row, the label of row 10 and channel 11's cell of the grid,
  // the view label.
  const Span spans[] = {{40, 9, 36}, {4, 9, 5}, {9, 9, 2}, {5, 6, 20}};
  std::vector<std::string> drawn, covered, back;
  f.h.at(300, [&] {
    for (const Span& s : spans) {
      drawn.push_back(f.h.text(s.x, s.y, s.n));
      for (int x = s.x; x < s.x + s.n; ++x) f.h.screen.putCell(x, s.y, 'X', ui::kWhite, ui::kBlack);
      covered.push_back(f.h.screen.textAt(s.x, s.y, s.n));
    }
  });
  // Two passes later, whatever their phase (an idle desk passes every
  // 160 ms here), both halves of the desk have looked again.
  f.h.at(640, [&] {
    for (const Span& s : spans) back.push_back(f.h.text(s.x, s.y, s.n));
  });
  f.h.key(kKeyEsc, 700);
  f.run();
  ASSERT_EQ(back.size(), std::size(spans));
  for (std::size_t i = 0; i < std::size(spans); ++i) {
    EXPECT_EQ(covered[i], std::string(static_cast<std::size_t>(spans[i].n), 'X'));
    EXPECT_EQ(back[i], drawn[i]) << "span " << i;
  }
}

TEST(RunScreen, DebugDigitsStartContactsOnThisScreen) {
  Fixture f;
  f.h.show->contacts[2].program = 0;
  f.h.show->contacts[2].topLine = 0;
  f.h.show->contacts[2].endLine = 2;
  f.h.key('3');
  f.h.key(kKeyEsc, 100);
  f.run();
  EXPECT_EQ(f.h.runner->runState(0), StateReady);  // debug keys are off
  f.h.services.debugKeys = true;
  int state = StateReady;
  f.h.key('3');
  f.h.at(f.h.terminal.nowMs() + 300, [&] { state = f.h.runner->runState(0); });
  f.leaveRunning(400);
  f.run();
  EXPECT_EQ(state, StateRun);
}

}  // namespace
}  // namespace dimoria::control
