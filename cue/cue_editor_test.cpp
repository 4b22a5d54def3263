/*
 * Drives the editor through the screen harness and checks the stored cue lines, the cursor, the
 * screen and the files written. Where a test passes keys one at a time, the keys that a field
 * editor or a question will read are queued first and the key that opens it is passed last, so
 * these scripts read back to front. Reading a program back loads it into half 0 again, so the
 * checks see what reached the store. Programs count from 0 in the code but from 1 when typed;
 * start times are tenths of a second.
 */
#include "cue/cue_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "control/screen_harness.h"
#include "cue/cue_editor_test_support.h"
#include "cue/cue_fields.h"
#include "editors/editor_test_support.h"
#include "data/cue_line.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::cue {
namespace {

using control::ScreenHarness;
using platform::sjis;

TEST(CueEditor, ANewProgramReachesOnlyItsFirstEmptyLineUntilALineIsTyped) {
  ScreenHarness h;
  putProgram(h, 0, {});
  CueEditor e(h.services);
  e.open();
  e.drawAll(true);
  EXPECT_TRUE(h.shows("キュー・プログラムの編集"));
  e.key(ui::kKeyDown);
  EXPECT_EQ(e.line(), 0);
  // A start time typed on the empty line makes a blank cue.
  for (int i = 0; i < 3; ++i) e.key(ui::kKeyRight);
  // Three steps right reach the seconds, field 3. The '1' sent below opens the field editor, which
  // then reads this "2" and Enter: 12 seconds, stored as 120 tenths, after which the cursor stands
  // on the tenths, field 4.
  h.type("2");
  h.key(ui::kKeyEnter);
  e.key('1');
  EXPECT_EQ(e.field(), 4);
  const data::CueProgram p = programOf(h, 0);
  // The unary plus yields a value: EXPECT_EQ binds references to its arguments, which a packed
  // member does not allow.
  EXPECT_EQ(+p.lines[0].type, data::CueBlank);
  EXPECT_EQ(+p.lines[0].startTime, 120);
  e.key(ui::kKeyDown);
  EXPECT_EQ(e.line(), 1);
  e.key(ui::kKeyDown);
  EXPECT_EQ(e.line(), 1);
}

TEST(CueEditor, RightFromTheLastFieldOfSceneAndChaseLinesLandsOnTheirCueNumber) {
  struct Case {
    data::CueLine line;
    int lastField;
  };
  data::CueLine chase{};
  chase.type = data::CueChase;
  chase.body.chase.chase = 0;
  data::CueLine fadeOut{};
  fadeOut.type = data::CueChaseFadeOut;
  fadeOut.body.chase.chase = -1;
  for (const Case& c : {Case{sceneLine(0, -1), 10}, Case{chase, 11}, Case{fadeOut, 8}}) {
    Editor t;
    putProgram(t.h, 0, {c.line, blankLine(10)});
    t.open();
    t.press(ui::kKeyRight, c.lastField);
    EXPECT_EQ(t.e.field(), c.lastField);
    t.press(ui::kKeyRight);
    EXPECT_EQ(t.e.line(), 0) << c.line.type;
    EXPECT_EQ(t.e.field(), 0) << c.line.type;
  }
  // Other types go on to the next line.
  Editor t;
  putProgram(t.h, 0, {blankLine(0), blankLine(10)});
  t.open();
  t.press(ui::kKeyRight, 6);
  EXPECT_EQ(t.e.line(), 1);
  EXPECT_EQ(t.e.field(), 0);
}

TEST(CueEditor, InsertAndDeleteLineNeedALineThatIsNotEmpty) {
  Editor t;
  putProgram(t.h, 0, {blankLine(5), sceneLine(20, -1)});
  t.open();
  t.press(ui::kKeyDown, 2);  // the first empty line
  EXPECT_EQ(t.e.line(), 2);
  t.press(ui::fKey(9));
  t.press(ui::fKey(10));  // no question asked: the script has no answer
  EXPECT_EQ(data::programLength(t.program()), 2);

  // F9 on line 1: a blank cue with the time of the line above.
  t.press(ui::kKeyUp);
  t.press(ui::fKey(9));
  data::CueProgram p = t.program();
  EXPECT_EQ(data::programLength(p), 3);
  EXPECT_EQ(+p.lines[1].type, data::CueBlank);
  EXPECT_EQ(+p.lines[1].startTime, 5);
  EXPECT_EQ(+p.lines[2].type, data::CueScene);
  // F10 asks and deletes on Enter.
  t.h.key(ui::kKeyEnter);
  t.press(ui::ctrlFKey(10));
  p = t.program();
  EXPECT_EQ(data::programLength(p), 2);
  EXPECT_EQ(+p.lines[1].type, data::CueScene);
}

TEST(CueEditor, CopyingAProgramFromLineZeroOverwritesOrReplacesByLength) {
  struct Case {
    int sourceLines;
    int expectLength;
    bool numbersCopied;
  } cases[] = {{1, 3, false}, {3, 3, true}, {4, 4, true}};
  for (const Case& c : cases) {
    Editor t;
    data::CueLine a = sceneLine(100, 7);
    putProgram(t.h, 1, {});
    data::CueProgram& half0 = t.h.show->cueBuffer.halves[0];
    std::memset(&half0, 0, sizeof half0);
    for (int i = 0; i < c.sourceLines; ++i) half0.lines[i] = a;
    t.h.show->store.storeProgram(1);
    t.h.show->cueNumbers.numbers[1][0] = 777;
    putProgram(t.h, 0, {blankLine(1), blankLine(2), blankLine(3)});
    t.open();
    t.h.type("2");
    t.h.key(ui::kKeyEnter);
    t.h.key(ui::kKeyLeft);  // YES
    t.h.key(ui::kKeyEnter);
    t.press(ui::fKey(2));
    const data::CueProgram p = t.program();
    EXPECT_EQ(data::programLength(p), c.expectLength) << c.sourceLines;
    for (int i = 0; i < c.expectLength; ++i) {
      EXPECT_EQ(+p.lines[i].type, i < c.sourceLines ? data::CueScene : data::CueBlank) << i;
    }
    EXPECT_EQ(t.h.show->cueNumbers.numbers[0][0] == 777, c.numbersCopied) << c.sourceLines;
  }
}

TEST(CueEditor, SceneModeSkipsOtherLinesExceptOnTheTypeAndFirstValueFields) {
  Editor t;
  putProgram(t.h, 0, {sceneLine(0, -1), blankLine(1), blankLine(2), sceneLine(3, -1)});
  t.open();
  t.press(ui::fKey(4));  // mode 1: scenes
  EXPECT_TRUE(t.h.shows("ｼｰﾝ A "));
  t.press(ui::kKeyDown);
  EXPECT_EQ(t.e.line(), 3);
  t.press(ui::kKeyUp);
  EXPECT_EQ(t.e.line(), 0);
  t.press(ui::kKeyRight, 5);
  for (int expected = 1; expected <= 3; ++expected) {
    t.press(ui::kKeyDown);
    EXPECT_EQ(t.e.line(), expected);
  }
}

TEST(CueEditor, ChoosingAnotherProgramWritesTheOldOneAndRemembersPlaces) {
  Editor t;
  putProgram(t.h, 0, {blankLine(0), blankLine(10), blankLine(20)});
  t.h.saveAll();
  t.open();
  t.press(ui::kKeyDown, 2);
  t.h.type("3");
  t.h.key(ui::kKeyEnter);
  t.press(ui::fKey(1));
  EXPECT_EQ(t.e.program(), 2);
  EXPECT_EQ(t.h.show->settings.lastProgram, 2);
  EXPECT_EQ(t.e.line(), 0);
  const std::string cue = t.h.fileBytes("DMRDATA.CUE");
  ASSERT_EQ(cue.size(), static_cast<std::size_t>(data::kCueFileSize));
  // Program 0 comes first in the file, so its third line starts after two line records. The bytes
  // are copied into a record because the string holds plain characters, not aligned cue lines.
  data::CueLine third{};
  std::memcpy(&third, cue.data() + 2 * sizeof(data::CueLine), sizeof third);
  EXPECT_EQ(+third.startTime, 20);
  // Back to program 1: the cursor is where it was left.
  t.h.type("1");
  t.h.key(ui::kKeyEnter);
  t.press(ui::fKey(1));
  EXPECT_EQ(t.e.line(), 2);
}

TEST(CueEditor, LeavingWritesTheProgramAndTheOtherFiles) {
  ScreenHarness h;
  h.saveAll();
  h.key(ui::kKeyRight, 100);
  h.key(ui::kKeyRight);
  h.type("5");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  // The editor runs its own key loop here, so the script stands in natural order and has to end in
  // Esc for the call to return.
  runCueEditor(h.services);
  const std::string cue = h.fileBytes("DMRDATA.CUE");
  ASSERT_EQ(cue.size(), static_cast<std::size_t>(data::kCueFileSize));
  data::CueLine first{};
  std::memcpy(&first, cue.data(), sizeof first);
  EXPECT_EQ(+first.type, data::CueBlank);
  // Two steps right select the minutes, and a minute is 600 tenths.
  EXPECT_EQ(+first.startTime, 5 * 600);
  EXPECT_EQ(h.fileBytes("DMRDATA.CUX").size(), static_cast<std::size_t>(data::kCuxFileSize));
  EXPECT_EQ(h.fileBytes("DMRDATA.ENV").size(), static_cast<std::size_t>(data::kEnvFileSize));
  EXPECT_EQ(h.fileBytes("DMRDATA.TPR").size(), static_cast<std::size_t>(data::kTprFileSize));
  EXPECT_EQ(h.fileBytes("DMRDATA.DIN").size(), static_cast<std::size_t>(data::kDinFileSize));
}

TEST(CueEditor, ATimeThatRunsBackwardsRedrawsThePageInRed) {
  Editor t;
  putProgram(t.h, 0, {blankLine(10), blankLine(20)});
  t.open();
  // Line 1 (screen row 7) starts at 2.0 s; line 0 becomes 3.0 s.
  auto timeColour = [&t] {
    t.h.screen.refreshScreen();
    return t.h.terminal.cellAt(3 + 2 + 7, 7).attr & 0x0F;
  };
  EXPECT_EQ(timeColour(), ui::kWhite);
  t.press(ui::kKeyRight, 3);
  t.enter("3");
  EXPECT_EQ(+t.program().lines[0].startTime, 30);
  EXPECT_EQ(timeColour(), ui::kRed);
}

TEST(CueEditor, ProgramNumbersOutsideOneToSixteenChangeNothing) {
  Editor t;
  t.open();
  t.h.clearShown();
  t.h.type("17");
  t.h.key(ui::kKeyEnter);
  t.press(ui::fKey(1));
  EXPECT_TRUE(t.h.shownWith(0).shows("範囲外です"));
  EXPECT_EQ(t.e.program(), 0);
  EXPECT_EQ(t.h.show->settings.lastProgram, 0);
  EXPECT_TRUE(t.h.shows("ﾌﾟﾛｸﾞﾗﾑ No.: 1"));
}

TEST(CueEditor, DisplayModeAndPlacesSurviveLeavingAndEntering) {
  ScreenHarness h;
  h.saveAll();
  data::CueLine mmc{};
  mmc.type = data::CueMmcStop;
  mmc.body.mmc.deviceId = 200;  // stored by an older show: loads and shows
  putProgram(h, 0, {blankLine(0), blankLine(1), mmc});
  // The moves come before F4: in scene mode Down on the cue number would pass over these lines,
  // none of which is a scene.
  h.keys({ui::kKeyDown, ui::kKeyDown, ui::fKey(4), ui::kKeyEsc});
  runCueEditor(h.services);
  EXPECT_EQ(h.services.memory.get<CueViewState>().displayMode, 1);
  CueEditor e(h.services);
  e.open();
  e.drawAll(true);
  h.screen.refreshScreen();
  EXPECT_EQ(e.line(), 2);
  EXPECT_TRUE(h.shows("ｼｰﾝ A "));
  EXPECT_TRUE(h.shows("MMC  STOP    ID:200"));
}

}  // namespace
}  // namespace dimoria::cue

namespace dimoria::cue {
namespace {

// F3 on the cue number: program 3 of a data set's CUE and CUX replaces the
// current program; a place without the CUE file says so and changes nothing.
TEST(CueEditor, ReadingAProgramFromADataSetReplacesTheCurrentOne) {
  struct Case {
    bool withFiles;
    bool replaced;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    Editor t;
    const auto place = t.h.dir / "DATA_001";
    std::filesystem::create_directories(place);
    if (c.withFiles) {
      std::vector<data::CueProgram> programs(data::kPrograms);
      std::memset(programs.data(), 0, programs.size() * sizeof(data::CueProgram));
      programs[2].lines[0] = blankLine(0);
      programs[2].lines[1] = sceneLine(55, 4);
      std::vector<std::int16_t> numbers(data::kPrograms * 500, 0);
      numbers[2 * 500 + 1] = 325;
      std::FILE* cue = std::fopen((place / "DMRDATA.CUE").c_str(), "wb");
      std::fwrite(programs.data(), sizeof(data::CueProgram), programs.size(), cue);
      std::fclose(cue);
      std::FILE* cux = std::fopen((place / "DMRDATA.CUX").c_str(), "wb");
      std::fwrite(numbers.data(), sizeof(std::int16_t), numbers.size(), cux);
      std::fclose(cux);
    }
    putProgram(t.h, 0, {blankLine(1), blankLine(2), blankLine(3)});
    t.open();
    t.h.clearShown();
    // DATA_001 is the entry below the floppy; its choice is confirmed, then
    // program 3 is asked for and confirmed.
    t.h.keys({ui::kKeyDown, ui::kKeyEnter, 'y', ui::kKeyEnter});
    t.h.type("3");
    t.h.keys({ui::kKeyEnter, 'y', ui::kKeyEnter});
    t.h.key(ui::kKeyEnter, 200);  // acknowledges a message, if any
    t.h.keys({ui::kKeyEsc});
    t.press(ui::fKey(3));
    const data::CueProgram p = t.program();
    EXPECT_EQ(+p.lines[1].type, c.replaced ? data::CueScene : data::CueBlank) << c.withFiles;
    const std::int32_t start = p.lines[1].startTime;
    EXPECT_EQ(start, c.replaced ? 55 : 2) << c.withFiles;
    EXPECT_EQ(t.h.show->cueNumbers.numbers[0][1] == 325, c.replaced) << c.withFiles;
    EXPECT_EQ(t.h.sawShown("ﾃﾞｰﾀﾌｧｲﾙがありません"), !c.replaced) << c.withFiles;
  }
}

}  // namespace
}  // namespace dimoria::cue
