/*
 * Drives both lists through queued keys and checks the returned record, the text on the screen and
 * the effect on the store and the scene file. Keys are queued before the list is opened, because
 * the call returns only when one of them leaves it. shownWith(n) then gives the screen as it stood
 * with n keys still waiting. Several tests open a list more than once with the same harness, which
 * is how the remembered cursor position is tested.
 */
#include "editors/lists.h"

#include <gtest/gtest.h>

#include "data/cue_line.h"
#include "editors/editor_test_support.h"
#include "ui/keys.h"

namespace dimoria::editors {
namespace {

using control::ScreenHarness;
using platform::sjis;

// The scene list's rows start at (39, 8) on the screen; its message line
// is row 21 from column 39; the chase list's rows start at (41, 8).
constexpr int kSceneRowX = 39;
constexpr int kRowY = 8;
constexpr int kChaseRowX = 41;

// Builds the program in the first half of the cue buffer and stores it from there, replacing what
// the program held. The lines before lineIndex are made blank, so the scene is found at exactly
// that line.
void useInProgram(ScreenHarness& h, int program, int lineIndex, int slot) {
  data::CueProgram& lines = h.show->cueBuffer.halves[0];
  lines = data::CueProgram{};
  for (int i = 0; i < lineIndex; ++i) lines.lines[i].type = data::CueBlank;
  data::CueLine& line = lines.lines[lineIndex];
  line.type = data::CueScene;
  line.body.scene.slotA = -1;
  line.body.scene.slotB = static_cast<std::int16_t>(slot);
  line.body.scene.slotC = -1;
  ASSERT_EQ(h.show->store.storeProgram(program), 1);
  // Cue numbers are held in tenths here: line index 2 gets 30, which cueNumberText shows as "   3.
  // ".
  h.show->cueNumbers.numbers[program][lineIndex] = static_cast<std::uint16_t>((lineIndex + 1) * 10);
}

// The first step holds another slot, so the search has to look beyond it to find the scene in the
// second.
void useInChase(ScreenHarness& h, int chase, int slot) {
  data::Chase& c = h.show->chases[chase];
  c.stepCount = 2;
  c.steps[0] = 1999;
  c.steps[1] = static_cast<std::int16_t>(slot);
}

TEST(SceneListTest, SortedByNumberWithTotalAndEnterGivesTheSlot) {
  ScreenHarness h;
  h.scene(0, 30, {}, "thirty");
  h.scene(1, 5, {}, "five");
  h.scene(2, 12, {});
  // The name consists only of the byte that marks an unedited scene.
  const char marked[21] = "\x01";
  // The null arguments leave number and levels as they are; the scene is still listed under 12.
  h.show->store.putScene(2, nullptr, marked, nullptr);
  h.type("x");  // no action: the list is drawn again with its usage line
  h.key(ui::kKeyEnter);
  h.clearShown();
  // Sorted by number the slots stand as 1, 2, 0, so Enter on the first row gives slot 1.
  EXPECT_EQ(sceneList(h.services), 1);
  ASSERT_TRUE(h.shownWith(1).taken());
  EXPECT_EQ(h.shownWith(1).text(kSceneRowX, kRowY, 11), "   5 : five");
  EXPECT_EQ(h.shownWith(1).text(kSceneRowX, kRowY + 1, 7), "  12 : ");
  // "  12 : " fills seven columns, and the name begins right after them.
  EXPECT_EQ(h.shownWith(1).text(kSceneRowX + 7, kRowY + 1, 16), sjis("< 未編集データ >"));
  EXPECT_EQ(h.shownWith(1).text(kSceneRowX, kRowY + 2, 13), "  30 : thirty");
  EXPECT_TRUE(h.shownWith(1).shows("total:   3/2000"));
  EXPECT_TRUE(h.shownWith(1).shows("未使用"));
}

TEST(SceneListTest, UsageNamesProgramCueAndChaseAndRefusesTheDelete) {
  ScreenHarness h;
  h.scene(4, 9, {});
  useInProgram(h, 1, 2, 4);
  useInChase(h, 6, 4);
  const std::string expected =
      sjis("使用中") + " Cue[ 2:" + data::cueNumberText(h.show->cueNumbers, 1, 2) + "] Chase[  7]";
  EXPECT_EQ(data::cueNumberText(h.show->cueNumbers, 1, 2), "   3. ");
  bool used = false;
  EXPECT_EQ(sceneUsageText(h.services, 4, &used), expected);
  EXPECT_TRUE(used);

  const int bells = h.terminal.bells();
  // An unassigned key that only causes a draw, after which two keys are still waiting.
  h.type("x");
  h.key(ui::fKey(5));
  h.key(ui::kKeyEsc);
  h.clearShown();
  EXPECT_EQ(sceneList(h.services), -1);
  EXPECT_TRUE(h.shownWith(2).shows(("使用中 Cue[ 2:   3. ] Chase[  7]")));
  // F5 on a used scene sounds the bell instead of asking, and the scene is still in the store
  // afterwards.
  EXPECT_GT(h.terminal.bells(), bells);
  EXPECT_EQ(h.show->store.findSceneByNumber(9), 4);

  // Only the chase, then only the program.
  h.show->chases[6] = data::Chase{};
  EXPECT_EQ(sceneUsageText(h.services, 4), sjis("使用中") + " Cue[ 2:   3. ]");
  h.show->chases[6].stepCount = 1;
  h.show->chases[6].steps[0] = 4;
  // Storing program 1 again with slot 7 removes its use of slot 4 and leaves the chase as the only
  // user.
  useInProgram(h, 1, 0, 7);
  EXPECT_EQ(sceneUsageText(h.services, 4), sjis("使用中") + " Chase[  7]");
}

TEST(SceneListTest, DeletingTheLastRowMovesUpAndTheOnlySceneLeavesAnEmptyList) {
  ScreenHarness h;
  h.scene(0, 12, {});
  h.scene(1, 5, {});
  h.saveAll();
  // Scene 12 in slot 0 is the second row, because scene 5 sorts before it.
  h.key(ui::kKeyDown);
  h.key(ui::fKey(5));
  // The y and the first Enter answer the question; the second Enter chooses from the list.
  h.type("y");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter);
  EXPECT_EQ(sceneList(h.services), 1);  // the cursor moved up onto scene 5
  EXPECT_EQ(h.show->store.findSceneByNumber(12), -1);
  const std::string file = h.fileBytes("DMRDATA.SCN");
  ASSERT_EQ(file.size(), 2000u * sizeof(data::Scene));
  // The number -1 is stored as two bytes of 0xFF at the start of the record.
  EXPECT_EQ(static_cast<std::uint8_t>(file[0]), 0xFF);  // slot 0 is free on disk too
  EXPECT_EQ(static_cast<std::uint8_t>(file[1]), 0xFF);

  h.key(ui::fKey(5));
  h.type("y");
  h.key(ui::kKeyEnter);
  h.key(ui::fKey(5));  // nothing left to delete
  h.key(ui::kKeyEnter);
  h.clearShown();
  EXPECT_EQ(sceneList(h.services), -1);
  EXPECT_TRUE(h.shownWith(1).shows("total:   0/2000"));
  int smallest = 0;
  EXPECT_EQ(h.show->store.countScenesFrom(0, &smallest), 0);
}

TEST(SceneListTest, TypedNumbersJumpAndUnknownOnesAreNotFound) {
  ScreenHarness h;
  for (int i = 0; i < 30; ++i) h.scene(i, 100 + i, {});
  h.type("117");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter);
  // The numbers run from 100 to 129 in slot order, so 117 stands in slot 17.
  EXPECT_EQ(sceneList(h.services), 17);

  h.type("55");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter, 2000);
  h.clearShown();
  EXPECT_EQ(sceneList(h.services), 17);  // remembered; the jump found nothing
  EXPECT_TRUE(h.shownWith(1).shows("見つかりません"));
}

TEST(SceneListTest, RememberedPositionAppliesAlsoWhenTheListShrank) {
  ScreenHarness h;
  for (int i = 0; i < 20; ++i) h.scene(i, i + 1, {});
  h.key(ui::kKeyEnd);
  // Leaving with Esc returns -1 but still saves the position, here the last row.
  h.key(ui::kKeyEsc);
  EXPECT_EQ(sceneList(h.services), -1);
  h.key(ui::kKeyEnter);
  EXPECT_EQ(sceneList(h.services), 19);
  // Five scenes stay in slots 0 to 4, while the remembered index is 19.
  for (int i = 5; i < 20; ++i) h.show->store.clearScene(i);
  h.key(ui::kKeyEnter);
  EXPECT_EQ(sceneList(h.services), -1);  // the remembered row holds no scene now
  h.key(ui::kKeyUp);                     // cursor keys still work from there
  h.key(ui::kKeyHome);
  h.key(ui::kKeyEnter);
  EXPECT_EQ(sceneList(h.services), 0);
}

TEST(ChaseListTest, RowsJumpsAndTheRememberedChase) {
  ScreenHarness h;
  std::memcpy(h.show->chases[0].name, "intro", 6);
  h.show->chases[0].stepCount = 3;
  h.type("x");
  h.key(ui::kKeyEnter);
  h.clearShown();
  EXPECT_EQ(chaseList(h.services), 0);
  // The row is 29 columns wide: six for the number and colon, twenty for the name, a space and two
  // for the step count.
  EXPECT_EQ(h.shownWith(1).text(kChaseRowX, kRowY, 29), "  1 : intro                 3");
  EXPECT_EQ(h.shownWith(1).text(kChaseRowX, kRowY + 1, 29), "  2 :                       0");

  h.type("57");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  EXPECT_EQ(chaseList(h.services), -1);
  h.type("0");  // moves nothing
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter);
  // The cursor is still on chase 57, index 56, after the Esc of the opening before.
  EXPECT_EQ(chaseList(h.services), 56);

  h.type("200");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter);
  h.clearShown();
  EXPECT_EQ(chaseList(h.services), 199);
  // Chase 200 stands on the cursor row, the first of the page; no rows after it.
  EXPECT_EQ(h.shownWith(1).text(kChaseRowX, kRowY, 6), "200 : ");
  EXPECT_EQ(h.shownWith(1).text(kChaseRowX, kRowY + 1, 30), std::string(30, ' '));
}

}  // namespace
}  // namespace dimoria::editors
