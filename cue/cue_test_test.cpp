/*
 * Checks which lines the cue test fires by driving it through the editor's keys. Each case builds
 * one five-line program, queues its keys and a closing Esc, and only then presses F5, because the
 * test runs until that Esc. Meanwhile timed callbacks record the player's scene slot after each
 * key, and the assertions compare that list and the final cursor line.
 */
#include "cue/cue_test.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "control/run_screen.h"
#include "cue/cue_buffer.h"
#include "cue/cue_editor_test_support.h"
#include "ui/keys.h"

namespace dimoria::cue {
namespace {

using ui::fKey;

data::CueLine scene0(std::int32_t start, int slot) {
  data::CueLine l = sceneLine(start, slot);
  l.body.scene.crossTicks = 0;
  return l;
}

// A program of scenes 1, 2 and 3 (slots 0 to 2) with a blank cue and a
// comment between them; the test started with F5 on the type field of
// line `from`, the keys given, then Esc.
struct CueTestRun {
  Editor t;
  std::int16_t topBefore = 7;
  std::vector<int> firedSlots;  // the player's scene after each key
  bool deskShown = false;

  CueTestRun(int displayMode, int from, std::initializer_list<std::uint16_t> keys) {
    for (int slot = 0; slot < 3; ++slot) t.h.scene(slot, slot + 1, {{slot, 255}});
    data::CueLine comment{};
    comment.type = data::CueComment;
    putProgram(t.h, 0, {scene0(0, 0), blankLine(10), comment, scene0(30, 1), scene0(40, 2)});
    t.h.engine->players[0].topLine = topBefore;
    t.open();
    t.press(ui::kKeyDown, from);
    t.press(ui::kKeyRight, 5);
    // The mode is set after the cursor moves, so the Down presses that reach line `from` are made
    // before the mode under test applies.
    t.h.services.memory.get<CueViewState>().displayMode = static_cast<std::int16_t>(displayMode);
    std::uint64_t due = t.h.terminal.nowMs();
    for (std::uint16_t key : keys) {
      t.h.key(key);
      due += 100;
      // Samples fall between the 100 ms key steps: 150 ms after the start for the first key, 250
      // ms for the second.
      t.h.at(due + 50, [this] {
        firedSlots.push_back(t.h.engine->players[0].sceneSlots[0]);
        deskShown = t.h.shows("キューのテスト実行") && t.h.shows("ﾁｪｲｽ");
      });
    }
    t.h.key(ui::kKeyEsc);
    t.press(fKey(5));
  }
  int line() { return t.e.line(); }
  engine::Player& player() { return t.h.engine->players[0]; }
};

TEST(CueTest, NextCueFiresEveryLineInModeZeroAndOnlySceneLinesInModeOne) {
  CueTestRun all(kDisplayAll, 0, {fKey(6), fKey(6), fKey(6)});
  EXPECT_EQ(all.line(), 3);
  EXPECT_EQ(all.firedSlots, (std::vector<int>{0, 0, 1}));  // the blank and the comment do nothing

  CueTestRun scenes(kDisplayScenes, 0, {fKey(6), fKey(6)});
  EXPECT_EQ(scenes.line(), 4);
  EXPECT_EQ(scenes.firedSlots, (std::vector<int>{1, 2}));
  EXPECT_EQ(+scenes.player().currentLine, 4);
}

TEST(CueTest, NextCueOnTheLastLineGoesToTheFirstEmptyLineAndFiresNothing) {
  CueTestRun run(kDisplayAll, 4, {fKey(6), fKey(6)});
  EXPECT_EQ(run.line(), 5);
  EXPECT_EQ(run.firedSlots, (std::vector<int>{2, 2}));
}

TEST(CueTest, PreviousCueOnLineZeroFiresLineZeroAgain) {
  CueTestRun run(kDisplayAll, 0, {fKey(10), fKey(5)});
  EXPECT_EQ(run.line(), 0);
  EXPECT_EQ(run.firedSlots, (std::vector<int>{-1, 0}));
}

TEST(CueTest, BackToTheStartFiresTheFirstLineAgainAndTopLineIsPutBack) {
  CueTestRun run(kDisplayScenes, 3, {fKey(6), fKey(5), fKey(5), fKey(8)});
  EXPECT_EQ(run.firedSlots, (std::vector<int>{2, 1, 0, 1}));
  EXPECT_EQ(run.line(), 3);
  EXPECT_EQ(+run.player().topLine, run.topBefore);
  EXPECT_TRUE(run.t.h.shows("キュー・プログラムの編集"));
}

TEST(CueTest, ShowsTheRunScreensDeskAndSwitchesTheLevelView) {
  CueTestRun run(kDisplayAll, 0, {fKey(4)});
  EXPECT_TRUE(run.deskShown);
  EXPECT_EQ(run.t.h.services.memory.get<control::RunScreenMemory>().dmxView, 1);
}

}  // namespace
}  // namespace dimoria::cue
