#include "editors/chase_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "editors/editor_memory.h"
#include "editors/editor_test_support.h"
#include "ui/keys.h"

namespace dimoria::editors {
namespace {

using control::ScreenHarness;
using platform::sjis;
using ui::fKey;

// The editor's window starts at (9, 3): inner (1, 1) is (10, 4); step
// rows start at (11, 7).
constexpr int kRowX = 11;
constexpr int kRowY = 7;

// Scenes numbered 1 to n in slots 0 to n-1; scene k has level 10 k on
// channel 1 (DMX 1) and nothing else, so the stage tells which is up.
void numberedScenes(ScreenHarness& h, int n) {
  for (int k = 1; k <= n; ++k) h.scene(k - 1, k, {{0, 10 * k}});
}

void chaseOf(ScreenHarness& h, int c, std::vector<int> slots, const char* name = "") {
  data::Chase& chase = h.show->chases[c];
  chase = data::Chase{};
  std::strncpy(chase.name, name, 20);
  for (int k = 0; k < data::kChaseSteps; ++k) chase.steps[k] = -1;
  for (std::size_t k = 0; k < slots.size(); ++k)
    chase.steps[k] = static_cast<std::int16_t>(slots[k]);
  chase.stepCount = static_cast<std::uint8_t>(slots.size());
}

std::vector<int> stepsOf(ScreenHarness& h, int c) {
  const data::Chase& chase = h.show->chases[c];
  std::vector<int> out;
  for (int k = 0; k < chase.stepCount; ++k) out.push_back(chase.steps[k]);
  return out;
}

// DMX 1 as the board saw it at every key the editor waited for.
class StageAtKeys {
 public:
  explicit StageAtKeys(ScreenHarness& h) : h_(h) {
    // The stage while the editor waited for a key is pushed once that key
    // has been taken.
    h.everyMoment([this](std::uint64_t) {
      const std::size_t left = h_.terminal.keysLeft();
      if (started_ && left != lastLeft_) seen_.push_back(lastFrame_);
      started_ = true;
      lastLeft_ = left;
      lastFrame_ = h_.board.frame()[0];
    });
  }
  const std::vector<int>& seen() const { return seen_; }

 private:
  ScreenHarness& h_;
  std::size_t lastLeft_ = 0;
  int lastFrame_ = 0;
  bool started_ = false;
  std::vector<int> seen_;
};

struct ChaseEditorTest : ::testing::Test {
  ChaseEditorTest() { h.engine->boardPresent = 1; }
  ScreenHarness h;
};

TEST_F(ChaseEditorTest, NewChaseTypedScenesAppendOnTheEmptyRowAndTheFileHoldsTheRecord) {
  h.scene(3, 12, {{0, 120}}, "twelve");
  h.scene(5, 7, {});
  h.saveAll();
  const std::string before = h.fileBytes("DMRDATA.CHS");
  h.key(fKey(1));
  h.type("4");
  h.key(ui::kKeyEnter);
  h.type("12");
  h.key(ui::kKeyEnter);
  h.type("7");
  h.key(ui::kKeyEnter);
  h.key(fKey(2));
  h.type("loop");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  // after the first append
  h.clearShown();
  chaseEditor(h.services, -1);

  ASSERT_TRUE(h.shownWith(9).taken());
  EXPECT_EQ(h.shownWith(9).text(kRowX, kRowY, 17), "  1:   12  twelve");
  EXPECT_EQ(h.shownWith(9).text(kRowX, kRowY + 1, 5), "  2: ");  // the cursor's new empty row
  EXPECT_EQ(h.shownWith(9).text(10 + (45 - 3) - 1, 4, 2),
            " 1");  // the size at (right - left - 3, 1)
  EXPECT_EQ(stepsOf(h, 3), (std::vector<int>{3, 5}));
  EXPECT_STREQ(h.show->chases[3].name, "loop");

  const std::string after = h.fileBytes("DMRDATA.CHS");
  ASSERT_EQ(after.size(), 200u * sizeof(data::Chase));
  const std::size_t at = 3 * sizeof(data::Chase);
  EXPECT_EQ(after.substr(0, at), before.substr(0, at));
  EXPECT_EQ(after.substr(at + sizeof(data::Chase)), before.substr(at + sizeof(data::Chase)));
  data::Chase record{};
  std::memcpy(&record, after.data() + at, sizeof record);
  EXPECT_STREQ(record.name, "loop");
  EXPECT_EQ(record.stepCount, 2);
  EXPECT_EQ(record.steps[0], 3);
  EXPECT_EQ(record.steps[1], 5);
  EXPECT_EQ(record.steps[2], -1);
  EXPECT_EQ(record.steps[49], -1);
}

TEST_F(ChaseEditorTest, SceneListInsertOnStepThreeAndTheCursorStepsSceneOnStage) {
  numberedScenes(h, 5);
  h.scene(8, 9, {{0, 250}});
  chaseOf(h, 0, {0, 1, 2, 3, 4});
  h.keys({ui::kKeyDown, ui::kKeyDown, fKey(4)});
  h.type("9");  // the scene list jumps to scene 9
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter);  // chosen
  h.key(ui::kKeyEnd);    // the empty row
  h.type("x");           // no action
  h.key(ui::kKeyEsc);
  StageAtKeys stage(h);
  chaseEditor(h.services, 0);
  EXPECT_EQ(stepsOf(h, 0), (std::vector<int>{0, 1, 8, 2, 3, 4}));
  // Stage at each key: steps 1, 2, 3; in the list; after the insert the
  // cursor is on step 4 (scene 3); the empty row is dark.
  ASSERT_GE(stage.seen().size(), 6u);
  EXPECT_EQ(stage.seen()[0], 10);
  EXPECT_EQ(stage.seen()[1], 20);
  EXPECT_EQ(stage.seen()[2], 30);
  const std::size_t n = stage.seen().size();
  EXPECT_EQ(stage.seen()[n - 2], 30);  // step 4 after the insert
  EXPECT_EQ(stage.seen()[n - 1], 0);   // the empty row
  h.screen.pauseMs(60);
  EXPECT_EQ(h.board.frame()[0], 0);
}

TEST_F(ChaseEditorTest, AFullChaseHasNoEmptyRowAndInsertingDropsTheLastStep) {
  numberedScenes(h, 3);
  std::vector<int> fifty(50, 0);
  fifty[49] = 1;
  chaseOf(h, 2, fifty);
  h.key(ui::kKeyEnd);
  h.key(ui::kKeyHome);
  h.type("3");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  h.clearShown();
  chaseEditor(h.services, 2);
  ASSERT_TRUE(h.shownWith(4).taken());
  // End shows steps 49 and 50 at the top of the page and no empty row after them.
  EXPECT_EQ(h.shownWith(4).text(kRowX, kRowY + 1, 4), " 50:");
  EXPECT_EQ(h.shownWith(4).text(kRowX, kRowY + 2, 31), std::string(31, ' '));
  const std::vector<int> steps = stepsOf(h, 2);
  ASSERT_EQ(steps.size(), 50u);
  EXPECT_EQ(steps[0], 2);
  EXPECT_EQ(steps[1], 0);
  EXPECT_EQ(steps[49], 0);  // the old 50th step (slot 1) fell off

  data::Chase chase{};
  for (int k = 0; k < 50; ++k) chase.steps[k] = static_cast<std::int16_t>(k);
  chase.stepCount = 50;
  insertStep(chase, 49, 777);
  EXPECT_EQ(chase.stepCount, 50);
  EXPECT_EQ(chase.steps[48], 48);
  EXPECT_EQ(chase.steps[49], 777);
}

TEST_F(ChaseEditorTest, ReverseDeleteAndCopyFromAnotherChase) {
  numberedScenes(h, 6);
  chaseOf(h, 0, {0, 1, 2, 3, 4});
  chaseOf(h, 1, {5});
  chaseOf(h, 4, {2, 2, 2}, "source");
  h.key(fKey(5));
  h.type("y");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  chaseEditor(h.services, 0);
  EXPECT_EQ(stepsOf(h, 0), (std::vector<int>{4, 3, 2, 1, 0}));

  h.key(fKey(5));  // one step: nothing to reverse
  h.type("y");
  h.key(ui::kKeyEnter);
  h.key(fKey(5));  // answered No
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  chaseEditor(h.services, 1);
  EXPECT_EQ(stepsOf(h, 1), (std::vector<int>{5}));

  // Delete and ctrl+Y remove the cursor's step; on the empty row nothing.
  h.key(ui::kKeyDown);
  h.key(ui::kKeyDelete);
  h.key(ui::kKeyCtrlY);
  h.key(ui::kKeyEnd);
  h.key(ui::kKeyDelete);
  h.key(ui::kKeyEsc);
  chaseEditor(h.services, 0);
  EXPECT_EQ(stepsOf(h, 0), (std::vector<int>{4, 1, 0}));
  EXPECT_EQ(h.show->chases[0].steps[3], -1);
  EXPECT_EQ(h.show->chases[0].steps[4], -1);

  // F7 from an empty chase changes nothing; from chase 5 it takes the whole record.
  h.key(fKey(7));
  h.type("9");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  chaseEditor(h.services, 0);
  EXPECT_EQ(stepsOf(h, 0), (std::vector<int>{4, 1, 0}));
  h.key(fKey(7));
  h.type("5");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  chaseEditor(h.services, 0);
  EXPECT_EQ(stepsOf(h, 0), (std::vector<int>{2, 2, 2}));
  EXPECT_STREQ(h.show->chases[0].name, "source");
}

TEST_F(ChaseEditorTest, UnknownSceneNumberIsOutOfRangeAndWithoutAChaseOnlyNumberAndListAct) {
  numberedScenes(h, 2);
  chaseOf(h, 0, {0});
  h.type("55");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc, 2000);
  h.clearShown();
  chaseEditor(h.services, 0);
  EXPECT_TRUE(h.shownWith(1).shows("範囲外です"));
  EXPECT_EQ(stepsOf(h, 0), (std::vector<int>{0}));

  h.type("1");
  h.key(ui::kKeyEnter);
  h.key(fKey(5));
  h.key(fKey(9));
  h.key(ui::kKeyEsc);
  h.clearShown();
  chaseEditor(h.services, -1);
  EXPECT_TRUE(h.shownWith(1).shows("チェイス番号を指定して下さい"));
  for (int c = 1; c < data::kChases; ++c) ASSERT_EQ(h.show->chases[c].stepCount, 0) << c;
  EXPECT_EQ(stepsOf(h, 0), (std::vector<int>{0}));
}

TEST_F(ChaseEditorTest, F8EditsTheCursorStepsScene) {
  numberedScenes(h, 3);
  chaseOf(h, 0, {0, 2});
  h.key(ui::kKeyDown);
  h.key(fKey(8));
  h.type("F");
  h.key(ui::kKeyRight);
  h.type("H");
  h.key(ui::kKeyEsc);  // the scene editor
  h.key(ui::kKeyEsc);
  chaseEditor(h.services, 0);
  const data::Scene scene = sceneIn(h, 2);
  EXPECT_EQ(scene.levels[0], 255);
  EXPECT_EQ(scene.levels[2], 127);
}

TEST(ChaseTimesTest, StepAndCrossTimesInTicks) {
  EXPECT_EQ(stepTicksOfHundredths(9999), 4999);
  EXPECT_EQ(stepTicksOfHundredths(200), 100);
  EXPECT_EQ(stepTicksOfHundredths(1), 1);
  EXPECT_EQ(stepTicksOfHundredths(3), 2);
  EXPECT_EQ(stepTicksOfHundredths(0), 0);
  EXPECT_EQ(crossTicksOfTenths(5), 25);
  EXPECT_EQ(crossTicksOfTenths(999), 4995);
}

struct ChaseTestScreen : ChaseEditorTest {
  EditorMemory& memory() { return h.services.memory.get<EditorMemory>(); }
  // The test window (41, 4)-(78, 22): its last inner row is screen row 21.
  std::string parameters(const ScreenHarness::Shown& shown) { return shown.text(42, 21, 20); }
};

TEST_F(ChaseTestScreen, TypedAndTappedParametersStayForTheNextTest) {
  numberedScenes(h, 2);
  chaseOf(h, 0, {0, 1});
  chaseOf(h, 1, {1, 0});
  h.key(fKey(1));
  h.type("99.99");
  h.key(ui::kKeyEnter);
  h.key(fKey(2));
  h.type("0.5");
  h.key(ui::kKeyEnter);
  h.key(fKey(3));
  h.key(fKey(4));
  h.key(ui::kKeyEsc);
  chaseTest(h.services, 0);
  EXPECT_EQ(memory().testStepTicks, 4999);
  EXPECT_EQ(memory().testCrossTicks, 25);
  EXPECT_EQ(memory().testCurve, 'S');

  h.type("x");
  h.key(ui::kKeyEsc);
  h.clearShown();
  chaseTest(h.services, 1);
  EXPECT_EQ(parameters(h.shownWith(1)), " ST:99.98 XT:_0.5:S ");

  // The tap: two F1 presses one second apart give 1.00 s.
  h.key(fKey(1));
  h.key(fKey(1));
  h.key(fKey(1), 1000);
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  chaseTest(h.services, 1);
  EXPECT_EQ(memory().testStepTicks, 50);

  h.key(fKey(1));
  h.type("2");
  h.key(ui::kKeyEnter);
  h.key(fKey(3));
  h.key(ui::kKeyEnter);  // not a curve key: the curve stays
  h.key(ui::kKeyEsc);
  chaseTest(h.services, 1);
  EXPECT_EQ(memory().testStepTicks, 100);
  EXPECT_EQ(memory().testCurve, 'S');
}

TEST_F(ChaseTestScreen, StartPlaysTheChaseOnPlayerZeroAtTheStepTime) {
  numberedScenes(h, 3);
  chaseOf(h, 7, {0, 1, 2});
  memory().testStepTicks = 25;  // 0.5 s
  memory().testCrossTicks = 0;
  std::vector<std::pair<std::uint64_t, int>> changes;
  int last = -1;
  h.everyMoment([&](std::uint64_t now) {
    const int level = h.board.frame()[0];
    if (level != last) changes.emplace_back(now, level);
    last = level;
  });
  h.key(fKey(5));
  h.key(ui::kKeyEsc, 2000);
  h.clearShown();
  chaseTest(h.services, 7);
  EXPECT_TRUE(h.shownWith(1).shows("ｽﾃｯﾌﾟ:"));
  // Steps 10, 20, 30, 10 ... every 500 ms from the start.
  std::vector<std::pair<std::uint64_t, int>> steps;
  for (const auto& c : changes) {
    if (c.second != 0) steps.push_back(c);
  }
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(steps[0].second, 10);
  EXPECT_EQ(steps[1].second, 20);
  EXPECT_EQ(steps[2].second, 30);
  EXPECT_EQ(steps[3].second, 10);
  for (std::size_t k = 1; k < 4; ++k) {
    const auto gap = static_cast<long>(steps[k].first - steps[k - 1].first);
    EXPECT_NEAR(gap, 500, 25) << k;
  }
  h.screen.pauseMs(60);
  EXPECT_EQ(h.board.frame()[0], 0);  // blacked out on leaving
  const int chase = h.engine->players[0].chase;
  EXPECT_EQ(chase, -1);
}

}  // namespace
}  // namespace dimoria::editors
