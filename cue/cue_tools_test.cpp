/*
 * Drives the cue editing tools through an Editor and checks the stored lines, cue numbers, cursor
 * and messages. The usual path is to put a program in the store, open the editor, walk to a line
 * and field with Down and Right, queue the answers and press the command key. The order matters:
 * answers are queued before the key that opens the prompt, because the press runs the command and
 * the command reads them. Messages and stage levels that last only a moment are sampled by
 * callbacks set for a time between two queued keys.
 */
#include "cue/cue_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "cue/cue_buffer.h"
#include "cue/cue_editor_test_support.h"
#include "data/cue_line.h"
#include "ui/keys.h"

namespace dimoria::cue {
namespace {

using ui::fKey;
using ui::shiftFKey;

// A scene line with its cross time forced to zero, so the capture test can expect the scene at
// full level between two Enters.
data::CueLine scene0(std::int32_t start, int slot) {
  data::CueLine l = sceneLine(start, slot);
  l.body.scene.crossTicks = 0;
  return l;
}

// Program 0 as n blank cues, one second apart.
void putBlanks(ScreenHarness& h, int n) {
  // The program is built in half 0 and then stored. Zeroing first leaves line n empty, which is
  // what ends the program; n may go up to kProgramLines, where no empty line remains.
  data::CueProgram& half0 = h.show->cueBuffer.halves[0];
  std::memset(&half0, 0, sizeof half0);
  for (int i = 0; i < n; ++i) half0.lines[i] = blankLine(i * 10);
  h.show->store.storeProgram(0);
}

// The lines and cue numbers as the editor would store them.
struct Image {
  // A copy, not a view, so it still holds the old state after the command under test has changed
  // the editor.
  data::CueProgram lines;
  std::vector<std::uint16_t> numbers;
};
Image imageOf(Editor& t) {
  Image im{t.program(), {}};
  // The flags are derived from the lines and may be stale while a program is being edited. Without
  // recomputing them, the byte comparison in same() could tell apart two programs with equal cues.
  cue::recomputeStateFlags(im.lines);
  const std::uint16_t* row = t.h.show->cueNumbers.numbers[0];
  im.numbers.assign(row, row + data::kProgramLines);
  return im;
}
// Equal programs: the same lines up to the end and the same numbers (the
// bytes of empty lines mean nothing).
bool same(const Image& a, const Image& b) {
  // The length is compared first, so memcmp covers only lines in use on both sides. The numbers
  // are compared over the whole row, so an undo that leaves the tail shifted also fails.
  const int n = data::programLength(a.lines);
  return n == data::programLength(b.lines) &&
         std::memcmp(&a.lines, &b.lines, sizeof(data::CueLine) * static_cast<std::size_t>(n)) ==
             0 &&
         a.numbers == b.numbers;
}

// Each case starts with a fresh editor, walks to its line and field, runs one command and takes it
// back. A second Shift+F1 must then refuse and change nothing, which shows that the undo has a
// single level.
TEST(CueTools, UndoTakesBackEachKindOfCommandOnceThenRefuses) {
  struct Case {
    const char* name;
    int line;
    int field;
    std::function<void(Editor&)> command;
  };
  const std::vector<Case> cases = {
      {"cursor move", 1, 0, [](Editor& t) { t.press(ui::kKeyDown); }},
      {"jump to cue 4.0", 0, 0, [](Editor& t) { t.enter("4"); }},
      {"field change", 0, 6, [](Editor& t) { t.enter("12"); }},
      {"delete line", 1, 0,
       [](Editor& t) {
         // This Enter is queued first and answers the prompt that the next key opens.
         t.h.key(ui::kKeyEnter);
         t.press(fKey(10));
       }},
      {"insert line", 1, 0, [](Editor& t) { t.press(fKey(9)); }},
      {"content delete", 1, 5,
       [](Editor& t) {
         t.h.key(ui::kKeyEnter);
         t.press(shiftFKey(10));
       }},
      {"content insert", 1, 5,
       [](Editor& t) {
         t.h.key(ui::kKeyEnter);
         t.press(shiftFKey(9));
       }},
      {"delete with number", 1, 0,
       [](Editor& t) {
         t.h.key(ui::kKeyEnter);
         t.press(shiftFKey(10));
       }},
      {"comma cue", 1, 0,
       [](Editor& t) {
         t.h.type("5");
         t.h.key(ui::kKeyEnter);
         t.press(shiftFKey(9));
       }},
  };
  for (const Case& c : cases) {
    Editor t;
    putProgram(t.h, 0, {scene0(0, 0), scene0(10, 1), blankLine(20), scene0(30, 2)});
    t.open();
    t.press(ui::kKeyDown, c.line);
    t.press(ui::kKeyRight, c.field);
    // Taken after the walk to the cell, so the cursor keys are not part of what the undo has to
    // restore.
    const Image before = imageOf(t);
    const int row = t.e.cursor().row, col = t.e.cursor().col;
    c.command(t);
    // Guards the case itself: a command that changed neither the program nor the cursor row would
    // let the undo checks pass without proving anything.
    EXPECT_FALSE(same(imageOf(t), before) && t.e.cursor().row == row)
        << c.name << ": changed nothing";
    t.press(shiftFKey(1));
    EXPECT_TRUE(same(imageOf(t), before)) << c.name;
    EXPECT_EQ(t.e.cursor().row, row) << c.name;
    EXPECT_EQ(t.e.cursor().col, col) << c.name;
    EXPECT_FALSE(t.h.shows("これ以上戻せません")) << c.name;
    t.press(shiftFKey(1));
    EXPECT_TRUE(t.h.shows("これ以上戻せません")) << c.name;
    EXPECT_TRUE(same(imageOf(t), before)) << c.name;
  }
}

TEST(CueTools, UndoingADeleteWithNumberBringsBackTheLineAndItsCommaNumber) {
  Editor t;
  putProgram(t.h, 0, {blankLine(0), blankLine(10), blankLine(20)});
  t.h.show->cueNumbers.numbers[0][1] = 15;  // cue 1.5
  t.open();
  t.press(ui::kKeyDown);
  t.h.key(ui::kKeyEnter);
  t.press(shiftFKey(10));
  EXPECT_EQ(t.h.show->cueNumbers.numbers[0][1], 30);
  EXPECT_EQ(+t.program().lines[1].startTime, 20);
  t.press(shiftFKey(1));
  EXPECT_EQ(t.h.show->cueNumbers.numbers[0][1], 15);
  EXPECT_EQ(t.h.show->cueNumbers.numbers[0][2], 30);
  EXPECT_EQ(+t.program().lines[1].startTime, 10);
  EXPECT_EQ(data::programLength(t.program()), 3);
}

// A new snapshot is taken before later keys, so by the time of Shift+F1 it already holds the
// changed line. The entry therefore stays: 1.2 s is 600 ticks, at 500 ticks a second.
TEST(CueTools, AFieldChangeFollowedByEnterCannotBeUndone) {
  Editor t;
  putProgram(t.h, 0, {scene0(0, 0), blankLine(10)});
  t.open();
  t.press(ui::kKeyRight, 6);
  t.enter("12");  // cross time 1.2 s, the cursor moves on
  t.press(ui::kKeyLeft);
  t.press(ui::kKeyEnter);
  t.press(shiftFKey(1));
  EXPECT_EQ(+t.program().lines[0].body.scene.crossTicks, 600);
}

TEST(CueTools, TimeShiftMovesTheRestOfTheProgramOrRefusesPastTheLineAbove) {
  struct Case {
    std::uint16_t key;
    const char* seconds;
    bool shifted;
  };
  for (const Case& c :
       {Case{fKey(1), "5", true}, Case{fKey(2), "1", true}, Case{fKey(2), "2", false}}) {
    Editor t;
    putBlanks(t.h, 20);
    t.open();
    t.press(ui::kKeyDown, 10);
    t.press(ui::kKeyRight);
    // Seconds, the amount, execute.
    t.h.keys({ui::kKeyRight, ui::kKeyRight});
    t.h.type(c.seconds);
    t.h.key(ui::kKeyEnter);
    t.h.key(fKey(5));
    t.press(c.key);
    // The amount is a single digit of seconds turned into signed tenths: "5" with F1 gives 50, "1"
    // with F2 gives -10.
    const std::int32_t by = (c.seconds[0] - '0') * 10 * (c.key == fKey(1) ? 1 : -1);
    const data::CueProgram p = t.program();
    for (int i = 0; i < 20; ++i) {
      const std::int32_t expected = i * 10 + (c.shifted && i >= 10 ? by : 0);
      EXPECT_EQ(+p.lines[i].startTime, expected) << "line " << i << " by " << by;
    }
    EXPECT_EQ(t.h.shows("不正な時間です"), !c.shifted);
  }
}

TEST(CueTools, ShiftLaterPastTheEndOfTheDayIsRefused) {
  Editor t;
  putProgram(t.h, 0, {blankLine(0), blankLine(863990)});
  t.open();
  t.press(ui::kKeyRight);
  t.h.key(ui::kKeyRight, 100);
  t.h.key(ui::kKeyRight);
  t.h.type("1");
  t.h.key(ui::kKeyEnter);
  t.h.key(fKey(5));
  t.press(fKey(1));
  EXPECT_EQ(+t.program().lines[1].startTime, 863990);
  EXPECT_TRUE(t.h.shows("不正な時間です"));
}

// The sort is not stable. Slots 0 and 1 share time 50 and slot 2 has 30; the result is 2, 1, 0, so
// the equal pair comes out reversed. A stable sort would give 2, 0, 1 and fail here.
TEST(CueTools, TimeSortSwapsEqualTimesAsTheExchangeSortDoes) {
  Editor t;
  putProgram(t.h, 0, {scene0(50, 0), scene0(50, 1), scene0(30, 2)});
  t.open();
  t.press(ui::kKeyRight);
  // The y and the Enter confirm the sort.
  t.h.key('y');
  t.h.key(ui::kKeyEnter);
  t.press(fKey(7));
  const data::CueProgram p = t.program();
  EXPECT_EQ(+p.lines[0].body.scene.slotA, 2);
  EXPECT_EQ(+p.lines[1].body.scene.slotA, 1);
  EXPECT_EQ(+p.lines[2].body.scene.slotA, 0);
  EXPECT_EQ(+p.lines[0].startTime, 30);
}

TEST(CueTools, ReverseCheckFindsTheFirstLineEarlierThanTheOneAbove) {
  Editor t;
  putProgram(t.h, 0, {blankLine(0), blankLine(50), blankLine(40), blankLine(30)});
  t.open();
  t.press(ui::kKeyRight);
  t.press(fKey(4));
  EXPECT_EQ(t.e.line(), 2);
  EXPECT_TRUE(t.h.shows("不正な時間です"));

  Editor ok;
  putBlanks(ok.h, 3);
  ok.open();
  ok.press(ui::kKeyRight);
  bool shown = false;
  // The Space comes 1000 ms later and the look at 500 ms, so the message is sampled while it still
  // stands.
  ok.h.key(ui::kKeySpace, 1000);
  ok.h.at(ok.h.terminal.nowMs() + 500, [&] { shown = ok.h.shows("異常ありません"); });
  ok.press(fKey(4));
  EXPECT_TRUE(shown);
  EXPECT_EQ(ok.e.line(), 0);
}

TEST(CueTools, CommaCueByPointOnLineZeroAndBetweenNeighbours) {
  struct Case {
    int line;
    const char* typed;
    std::uint16_t number;  // 0: refused
  };
  for (const Case& c : {Case{0, ".5", 5}, Case{0, ".0", 0}, Case{1, ".5", 15}, Case{2, ".5", 0}}) {
    Editor t;
    putProgram(t.h, 0, {blankLine(70), blankLine(80), blankLine(90)});
    t.h.show->cueNumbers.numbers[0][2] = 25;  // 2.5 below 2.0: no room for 2.5
    t.open();
    t.press(ui::kKeyDown, c.line);
    t.enter(c.typed);
    const data::CueProgram p = t.program();
    const std::uint16_t* numbers = t.h.show->cueNumbers.numbers[0];
    if (c.number == 0) {
      EXPECT_EQ(data::programLength(p), 3) << c.typed << " on " << c.line;
      EXPECT_TRUE(t.h.shows("範囲外です"));
      continue;
    }
    EXPECT_EQ(data::programLength(p), 4);
    EXPECT_EQ(numbers[c.line], c.number);
    EXPECT_EQ(+p.lines[c.line].type, data::CueBlank);
    // Line 0 keeps its old time; a later line takes the time above.
    EXPECT_EQ(+p.lines[c.line].startTime, c.line == 0 ? 70 : 70 + 10 * (c.line - 1));
    // The old line moves down with its own number and time, so only the new cue takes a comma
    // number.
    EXPECT_EQ(numbers[c.line + 1], c.line == 0 ? 10 : 20);
    EXPECT_EQ(+p.lines[c.line + 1].startTime, 70 + 10 * c.line);
  }
}

TEST(CueTools, CommaCueInsertAndRenumber) {
  Editor t;
  putBlanks(t.h, 3);
  t.open();
  t.press(ui::kKeyDown);
  // The field starts as "   1.": the tenths digit completes it.
  t.h.type("3");
  t.h.key(ui::kKeyEnter);
  t.press(shiftFKey(9));
  EXPECT_EQ(t.h.show->cueNumbers.numbers[0][1], 13);
  EXPECT_EQ(t.h.show->cueNumbers.numbers[0][2], 20);
  EXPECT_EQ(data::programLength(t.program()), 4);
  // 1.0 is not above the line before.
  t.h.key(ui::kKeyEnter);
  t.press(shiftFKey(9));
  EXPECT_TRUE(t.h.shows("範囲外です"));
  EXPECT_EQ(data::programLength(t.program()), 4);

  t.h.key('y');
  t.h.key(ui::kKeyEnter);
  t.press(shiftFKey(8));
  // Index 499 is checked as well, because renumbering covers the whole row and not just the four
  // lines in use.
  for (int i : {0, 1, 2, 499}) EXPECT_EQ(t.h.show->cueNumbers.numbers[0][i], (i + 1) * 10);
}

TEST(CueTools, ContentInsertAndDeleteMoveContentsWhileTimesStay) {
  Editor t;
  data::CueProgram& half0 = t.h.show->cueBuffer.halves[0];
  std::memset(&half0, 0, sizeof half0);
  for (int i = 0; i < 10; ++i) half0.lines[i] = scene0(i * 10, i);
  t.h.show->store.storeProgram(0);
  t.open();
  t.press(ui::kKeyDown, 4);
  t.press(ui::kKeyRight, 5);
  t.h.key(ui::kKeyEnter);
  t.press(shiftFKey(9));
  data::CueProgram p = t.program();
  EXPECT_EQ(data::programLength(p), 11);
  EXPECT_EQ(+p.lines[10].startTime, 90);  // the new last line repeats line 9's time
  EXPECT_EQ(+p.lines[10].body.scene.slotA, 9);
  EXPECT_EQ(+p.lines[4].type, data::CueBlank);
  EXPECT_EQ(+p.lines[4].startTime, 40);
  EXPECT_EQ(+p.lines[5].body.scene.slotA, 4);
  EXPECT_EQ(+p.lines[5].startTime, 50);
  EXPECT_EQ(t.e.field(), 5);

  t.h.key(ui::kKeyEnter);
  t.press(shiftFKey(10));
  p = t.program();
  EXPECT_EQ(data::programLength(p), 11);
  EXPECT_EQ(+p.lines[4].body.scene.slotA, 4);
  EXPECT_EQ(+p.lines[4].startTime, 40);
  EXPECT_EQ(+p.lines[9].body.scene.slotA, 9);
  EXPECT_EQ(+p.lines[10].type, data::CueBlank);
  EXPECT_EQ(+p.lines[10].startTime, 90);
}

// All 500 lines are in use, so one more would drop the last cue. Every way of inserting listed
// here must refuse and leave both the program in memory and the saved file as they were.
TEST(CueTools, InsertsThatWouldPushTheLastLineOutOfAFullProgramAreRefused) {
  struct Case {
    const char* name;
    int field;
    std::function<void(Editor&)> command;
  };
  const std::vector<Case> cases = {
      {"content insert", 5,
       [](Editor& t) {
         t.h.key(ui::kKeyEnter);
         t.press(shiftFKey(9));
       }},
      {"comma-cue insert", 0,
       [](Editor& t) {
         t.h.type("5");
         t.h.key(ui::kKeyEnter);
         t.press(shiftFKey(9));
       }},
      {"comma cue by point", 0, [](Editor& t) { t.enter(".5"); }},
      {"line insert", 0, [](Editor& t) { t.press(fKey(9)); }},
      {"line insert on the type", 5, [](Editor& t) { t.press(fKey(9)); }},
  };
  for (const Case& c : cases) {
    Editor t;
    putBlanks(t.h, data::kProgramLines);
    t.h.saveAll();
    const std::string file = t.h.fileBytes("DMRDATA.CUE");
    t.open();
    t.press(ui::kKeyDown);
    t.press(ui::kKeyRight, c.field);
    const Image before = imageOf(t);
    c.command(t);
    EXPECT_TRUE(t.h.shows("最大行数を超過")) << c.name;
    EXPECT_TRUE(same(imageOf(t), before)) << c.name;
    // The editor is closed before the file is compared, so anything written on leaving is covered
    // too.
    t.e.close();
    EXPECT_EQ(t.h.fileBytes("DMRDATA.CUE"), file) << c.name;
  }
}

// The other side of the limit: from 499 lines an insert is accepted and the program reaches
// exactly 500.
TEST(CueTools, LineInsertFillsTheLastFreeLine) {
  Editor t;
  putBlanks(t.h, data::kProgramLines - 1);
  t.open();
  t.press(ui::kKeyDown);
  t.press(fKey(9));
  EXPECT_FALSE(t.h.shows("最大行数を超過"));
  const data::CueProgram p = t.program();
  EXPECT_EQ(data::programLength(p), data::kProgramLines);
  EXPECT_EQ(+p.lines[1].startTime, +p.lines[0].startTime);  // the new blank takes the time above
  EXPECT_EQ(+p.lines[2].startTime, 10);                     // the old line 2 moved down
}

TEST(CueTools, BlockCutAndPasteMovesExactlyTheSelectedLines) {
  Editor t;
  putProgram(t.h, 0, {scene0(0, 0), scene0(10, 1), scene0(20, 2), scene0(30, 3), scene0(40, 4)});
  t.open();
  // No block has been marked yet, so the paste has nothing to insert and says so.
  t.press(fKey(8));
  EXPECT_TRUE(t.h.shows("範囲が未指定です"));
  t.press(ui::kKeyDown);
  t.press(fKey(5));
  t.press(ui::kKeyDown);
  t.h.key(ui::kKeyEnter);
  t.press(fKey(7));
  data::CueProgram p = t.program();
  ASSERT_EQ(data::programLength(p), 3);
  EXPECT_EQ(+p.lines[1].body.scene.slotA, 3);
  t.press(ui::kKeyDown, 2);
  EXPECT_EQ(t.e.line(), 3);
  t.press(fKey(8));
  p = t.program();
  ASSERT_EQ(data::programLength(p), 5);
  const int order[] = {0, 3, 4, 1, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(+p.lines[i].body.scene.slotA, order[i]) << i;
  // The held block pastes again.
  t.press(ui::kKeyHome);
  t.press(fKey(8));
  EXPECT_EQ(data::programLength(t.program()), 7);
  EXPECT_EQ(+t.program().lines[0].body.scene.slotA, 1);
}

TEST(CueTools, PasteThatWouldReachFiveHundredLinesIsRefused) {
  for (const auto& [length, accepted] : {std::pair{497, false}, std::pair{496, true}}) {
    Editor t;
    putBlanks(t.h, length);
    t.open();
    t.press(fKey(5));
    t.press(ui::kKeyDown, 2);
    t.press(fKey(6));
    t.press(fKey(8));
    EXPECT_EQ(data::programLength(t.program()), accepted ? length + 3 : length) << length;
    EXPECT_EQ(t.h.shows("最大行数を超過"), !accepted) << length;
  }
}

// The queued F5 starts the clock, and each Enter about a second later stamps a line and fires its
// scene, giving about 10 and 20 tenths. One tenth of tolerance covers the delay of the keys.
TEST(CueTools, TimeCaptureTakesTheClockAndFiresEachSceneAsItGoes) {
  Editor t;
  t.h.scene(0, 1, {{0, 255}});
  t.h.scene(1, 2, {{1, 255}});
  putProgram(t.h, 0, {scene0(0, 0), scene0(0, 1)});
  t.open();
  t.press(ui::kKeyRight);
  bool firstLookSeen = false;
  t.h.key(fKey(5));
  t.h.key(ui::kKeyEnter, 1000);
  // Between the two Enters the first scene is on stage.
  t.h.at(t.h.terminal.nowMs() + 1600,
         [&] { firstLookSeen = t.h.engine->mix[0] == 255 && t.h.engine->mix[1] == 0; });
  t.h.key(ui::kKeyEnter, 1000);
  t.h.key(ui::kKeyEsc);
  t.press(fKey(5));
  const data::CueProgram p = t.program();
  EXPECT_NEAR(p.lines[0].startTime, 10, 1);
  EXPECT_NEAR(p.lines[1].startTime, 20, 1);
  EXPECT_TRUE(firstLookSeen);
  // After leaving the capture the second scene is still up, but the clock must have stopped.
  EXPECT_EQ(+t.h.engine->players[0].sceneSlots[0], 1);
  EXPECT_EQ(+t.h.engine->players[0].clockRunning, 0);
}

TEST(CueTools, SceneSearchStepsToTheLinesThatUseTheScene) {
  Editor t;
  t.h.scene(5, 12, {});
  data::CueLine partB = scene0(20, 0);
  partB.body.scene.slotB = 5;
  putProgram(t.h, 0, {scene0(0, 5), scene0(10, 0), partB, blankLine(30)});
  t.open();
  t.press(ui::kKeyRight, 8);
  t.h.type("12");
  t.h.key(ui::kKeyEnter);
  t.h.key(fKey(1));
  bool found = false, notFound = false;
  t.h.at(t.h.terminal.nowMs() + 100 + 100 + 100 + 50, [&] { found = t.h.shows("見つかりました"); });
  t.h.key(fKey(1));
  t.h.at(t.h.terminal.nowMs() + 100 + 100 + 100 + 100 + 500,
         [&] { notFound = t.h.shows("見つかりません"); });
  t.h.key(ui::kKeyEsc, 1000);
  t.press(fKey(4));
  EXPECT_TRUE(found);
  EXPECT_TRUE(notFound);
  // Nothing after line 2: the cursor step is taken back.
  EXPECT_EQ(t.e.line(), 2);
  EXPECT_EQ(t.e.field(), 9);
}

TEST(CueTools, ChaseSearchFindsChaseStartsOfTheNumberOnly) {
  Editor t;
  auto chaseLine = [](std::int16_t type, std::int16_t chase) {
    data::CueLine l{};
    l.type = type;
    l.body.chase.chase = chase;
    return l;
  };
  putProgram(t.h, 0,
             {chaseLine(data::CueChase, 2), chaseLine(data::CueChaseFadeOut, 2),
              chaseLine(data::CueChase, 1), chaseLine(data::CueChase, 2)});
  t.open();
  t.press(ui::kKeyRight, 8);
  t.h.type("3");
  t.h.key(ui::kKeyEnter);
  std::vector<int> lines;
  std::uint64_t due = t.h.terminal.nowMs() + 50 + 100;
  for (std::uint16_t key : {fKey(1), fKey(1), fKey(2)}) {
    t.h.key(key, 1000);
    due += 1000;
    // Each look falls 900 ms after its key and 100 ms before the next, when that search step has
    // settled.
    t.h.at(due + 900, [&] { lines.push_back(t.e.line()); });
  }
  t.h.key(ui::kKeyEsc, 1000);
  t.press(fKey(4));
  // Forward from line 1 finds line 3, then nothing after it (the step is
  // taken back); back from line 2 finds line 0.
  EXPECT_EQ(lines, (std::vector<int>{3, 3, 0}));
  EXPECT_EQ(t.e.field(), 8);
}

}  // namespace
}  // namespace dimoria::cue
