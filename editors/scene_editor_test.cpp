/*
 * Drives the whole editor by keyboard and checks what it leaves in the store, the files, the
 * screen and the board's output. The editor runs until Esc, so a test queues its keys first,
 * ending with the Esc that lets the call return. Screens from during the run are looked up with
 * shownWith, whose argument matches the queued keys still waiting: with Enter and Esc left,
 * shownWith(2) shows the digit typed before them. Levels are checked by zero-based index, while
 * the keys name channels from 1.
 */
#include "editors/scene_editor.h"

#include <gtest/gtest.h>

#include "editors/editor_test_support.h"
#include "ui/keys.h"

namespace dimoria::editors {
namespace {

using control::ScreenHarness;
using ui::fKey;

// Absolute screen positions of the editor's window (left 7, top 2).
constexpr int kInnerLeft = 8;
constexpr int kInnerTop = 3;
// Inner positions count from 1, so absX(6) is screen column 13 and absY(1) is row 3.
int absX(int innerX) { return kInnerLeft + innerX - 1; }
int absY(int innerY) { return kInnerTop + innerY - 1; }

struct SceneEditorTest : ::testing::Test {
  // The capture keys F5 and F6 act only with a board present. A harness made inside a test does
  // not pass through here and has to set this itself.
  SceneEditorTest() { h.engine->boardPresent = 1; }

  void runOn(int slot) { sceneEditor(h.services, slot); }
  void settle() { h.screen.pauseMs(60); }  // a few ticks after the editor left

  ScreenHarness h;
};

TEST_F(SceneEditorTest, WithoutASceneOnlyNumberListAndModeKeysAct) {
  // Without a scene there is no cell to change, so the digit and the F must be dropped and the
  // store must stay empty.
  h.type("5F");
  h.key(ui::kKeyEsc);
  h.clearShown();
  runOn(-1);
  ASSERT_TRUE(h.shownWith(1).taken());
  EXPECT_TRUE(h.shownWith(1).shows("シーン番号を指定して下さい"));
  // The row holds Shift-JIS bytes, so the labels are converted before they are searched for.
  const std::string bar = h.shownWith(1).row(24);
  EXPECT_NE(bar.find(platform::sjis("ｼｰﾝNo.")), std::string::npos);
  EXPECT_NE(bar.find(platform::sjis("一覧")), std::string::npos);
  EXPECT_NE(bar.find(platform::sjis("表示換")), std::string::npos);
  EXPECT_EQ(bar.find(platform::sjis("名前")), std::string::npos);
  EXPECT_EQ(bar.find(platform::sjis("外入力")), std::string::npos);
  int smallest = 0;
  EXPECT_EQ(h.show->store.countScenesFrom(0, &smallest), 0);
}

TEST_F(SceneEditorTest, NewSceneTypedLevelsChannelListNameOnStageAndSavedInItsSlot) {
  h.scene(0, 3, {{0, 9}}, "other");
  h.saveAll();
  // The file is saved before the run so that the comparison below can tell the one changed slot
  // from its neighbours.
  const std::string before = h.fileBytes("DMRDATA.SCN");
  h.key(fKey(1));
  h.type("12");
  h.key(ui::kKeyEnter);
  h.type("50");
  h.key(ui::kKeyEnter);  // channel 1 = 128, cursor on channel 2
  // The plus joins single channels just as the comma does: 1 to 5, 7 and 10 are set, while 8 and 9
  // stay at 0.
  h.type("C1-5,7+10");
  h.key(ui::kKeyEnter);
  h.type("50");
  h.key(ui::kKeyEnter);
  h.key(fKey(2));
  h.type("front");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc, 200);
  h.clearShown();
  runOn(-1);

  ASSERT_TRUE(h.shownWith(1).taken());
  EXPECT_EQ(h.shownWith(1).text(absX(6), absY(1), 4), "  12");
  EXPECT_EQ(h.shownWith(1).text(absX(17), absY(1), 5), "front");
  // Scene 3 occupies slot 0, so the new number 12 lands in slot 1.
  const data::Scene scene = sceneIn(h, 1);
  EXPECT_EQ(scene.number, 12);
  EXPECT_STREQ(scene.name, "front");
  for (int ch = 0; ch < 12; ++ch) {
    const bool listed = ch < 5 || ch == 6 || ch == 9;
    EXPECT_EQ(scene.levels[ch], listed ? 128 : 0) << ch;
  }
  const std::string after = h.fileBytes("DMRDATA.SCN");
  ASSERT_EQ(after.size(), before.size());
  // Slot n starts at n times the record size, so only the bytes of the second record may differ
  // from the file saved before.
  const std::size_t at = sizeof(data::Scene);
  EXPECT_EQ(after.substr(0, at), before.substr(0, at));
  EXPECT_EQ(after.substr(at, sizeof(data::Scene)),
            std::string(reinterpret_cast<const char*>(&scene), sizeof(data::Scene)));
  EXPECT_EQ(after.substr(2 * at), before.substr(2 * at));
  // The blackout reaches the board's frame through the engine's ticks, so the check has to wait
  // for a few of them.
  settle();
  for (int ch = 0; ch < 12; ++ch) EXPECT_EQ(h.board.frame()[ch], 0) << ch;
}

TEST_F(SceneEditorTest, TheSceneIsOnStageWhileEdited) {
  h.scene(0, 7, {{0, 200}, {4, 55}});
  h.key(ui::kKeyEsc, 300);
  std::vector<std::uint8_t> seen;
  h.everyMoment([&](std::uint64_t now) {
    // The empty vector marks that no frame has been taken yet. One frame is copied from 250 on,
    // before the Esc due at 300 ends the editor and blacks out the stage.
    if (seen.empty() && now >= 250) seen.assign(h.board.frame(), h.board.frame() + 6);
  });
  runOn(0);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{200, 0, 0, 0, 55, 0}));
}

TEST_F(SceneEditorTest, UpAndDownStepsAtThePercentAndLevelBoundaries) {
  struct Case {
    int mode;
    char key;
    int level;
    int expected;
  };
  // Mode 0 steps by percent, so levels jump: 128 goes down to 124 and 0 up to 2. Near the ends 252
  // goes up to 255, but 254 up and 1 down stay where they are. Mode 5 steps by one level and stops
  // at 0 and 255.
  const Case cases[] = {
      {0, 'U', 254, 254}, {0, 'U', 252, 255}, {0, 'u', 255, 255}, {0, 'D', 1, 1},
      {0, 'D', 2, 0},     {0, 'd', 128, 124}, {0, 'U', 0, 2},     {5, 'U', 255, 255},
      {5, 'D', 0, 0},     {5, 'U', 100, 101}, {5, 'd', 100, 99},
  };
  for (const Case& c : cases) {
    // A new harness for each case keeps keys, settings and levels of one case out of the next.
    ScreenHarness g;
    g.show->settings.sceneViewMode = static_cast<std::int16_t>(c.mode);
    g.scene(0, 1, {{0, c.level}});
    g.key(static_cast<std::uint8_t>(c.key));
    g.key(ui::kKeyEsc);
    sceneEditor(g.services, 0);
    EXPECT_EQ(sceneIn(g, 0).levels[0], c.expected)
        << "mode " << c.mode << " " << c.key << " " << c.level;
  }
}

TEST_F(SceneEditorTest, LevelKeysAndTypedValuesByMode) {
  // Percent mode: 5 0 Enter is 128; F, H, Space and BS with their moves.
  h.scene(0, 1, {{2, 77}, {3, 66}});
  h.type("50");
  h.key(ui::kKeyEnter);
  h.type("F");               // channel 2 full, cursor on 3
  h.type(" ");               // channel 3 dark, cursor on 4
  h.key(ui::kKeyBackspace);  // channel 4 dark, cursor back on 3
  h.type("h");               // channel 3 half, cursor on 4
  h.key(ui::kKeyEsc);
  runOn(0);
  const data::Scene pct = sceneIn(h, 0);
  EXPECT_EQ(pct.levels[0], 128);
  EXPECT_EQ(pct.levels[1], 255);
  // H stores 127, one less than a typed 50 percent. Channel 4 started at 66, so its 0 shows that
  // Backspace darkens the cell before it moves left.
  EXPECT_EQ(pct.levels[2], 127);
  EXPECT_EQ(pct.levels[3], 0);

  // Level mode: typed values are levels; the channel list's value too.
  ScreenHarness g;
  g.show->settings.sceneViewMode = 6;
  g.scene(0, 1, {});
  g.type("200");
  g.key(ui::kKeyEnter);
  g.type("c3,4");
  g.key(ui::kKeyEnter);
  g.type("17");
  g.key(ui::kKeyEnter);
  g.key(ui::kKeyEsc);
  sceneEditor(g.services, 0);
  const data::Scene lvl = sceneIn(g, 0);
  // Mode 6 stores the typed 200 as it stands, where a percent mode would convert the number first.
  EXPECT_EQ(lvl.levels[0], 200);
  EXPECT_EQ(lvl.levels[2], 17);
  EXPECT_EQ(lvl.levels[3], 17);

  // The channel list's value of a percent mode takes 100 (full); the list
  // 5-1 sets nothing.
  ScreenHarness k;
  k.scene(0, 1, {});
  k.type("c2");
  k.key(ui::kKeyEnter);
  k.type("100");
  k.key(ui::kKeyEnter);
  k.type("c5-1");
  k.key(ui::kKeyEnter);
  k.type("40");
  k.key(ui::kKeyEnter);
  k.key(ui::kKeyEsc);
  sceneEditor(k.services, 0);
  const data::Scene list = sceneIn(k, 0);
  EXPECT_EQ(list.levels[1], 255);
  for (int ch = 2; ch < 6; ++ch) EXPECT_EQ(list.levels[ch], 0);
}

TEST_F(SceneEditorTest, ModeZeroColumnTenIsTypedOneCellFurtherRight) {
  h.scene(0, 1, {});
  // Ten steps right from channel 1 put the cursor on channel 11, which is index 10.
  for (int i = 0; i < 10; ++i) h.key(ui::kKeyRight);
  h.type("7");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  h.clearShown();
  runOn(0);
  ASSERT_TRUE(h.shownWith(2).taken());
  // Grid origin (6, 4); column 10 at originX + 31.
  // The field of width 2 right-aligns its digit; the cell of column 9 and
  // the extra gap before column 10 stay as they were.
  EXPECT_EQ(h.shownWith(2).text(absX(6 + 27), absY(4), 6), "..   7") << h.shownWith(2).row(absY(4));
  // 7 percent of 255 is 17.85, stored as 18.
  EXPECT_EQ(sceneIn(h, 0).levels[10], 18);
}

TEST_F(SceneEditorTest, NextNumberCopyAskingBeforeOverwritingAnExistingScene) {
  h.scene(0, 12, {{0, 100}}, "twelve");
  h.scene(1, 13, {{0, 50}}, "thirteen");
  h.key(fKey(8));
  h.key(ui::kKeyEnter);  // the question starts at No
  h.key(ui::kKeyEsc);
  h.clearShown();
  runOn(0);
  // The header still shows 12: after No the editor stays on the source scene and scene 13 is
  // untouched.
  EXPECT_EQ(h.shownWith(1).text(absX(6), absY(1), 4), "  12");
  EXPECT_EQ(sceneIn(h, 0).number, 12);
  EXPECT_EQ(sceneIn(h, 0).levels[0], 100);
  EXPECT_EQ(sceneIn(h, 1).levels[0], 50);
  EXPECT_STREQ(sceneIn(h, 1).name, "thirteen");

  // Yes: scene 13 becomes a copy of 12, and the editor stands on it.
  ScreenHarness g;
  g.scene(0, 12, {{0, 100}}, "twelve");
  g.scene(1, 13, {{0, 50}}, "thirteen");
  g.key(fKey(8));
  // The y moves the answer to Yes, and the Enter after it confirms.
  g.type("y");
  g.key(ui::kKeyEnter);
  g.type("F");  // channel 1 of scene 13
  g.key(ui::kKeyEsc);
  sceneEditor(g.services, 0);
  EXPECT_EQ(sceneIn(g, 0).levels[0], 100);
  // The copy brings name and levels, but the target keeps its number. The F typed afterwards
  // changes scene 13 alone, so scene 12 still has its 100.
  EXPECT_EQ(sceneIn(g, 1).number, 13);
  EXPECT_STREQ(sceneIn(g, 1).name, "twelve");
  EXPECT_EQ(sceneIn(g, 1).levels[0], 255);

  // F8 to a number nobody has takes a free slot; F4 then moves on without copying.
  ScreenHarness k;
  k.scene(0, 20, {{3, 33}});
  k.key(fKey(8));
  k.key(fKey(4));
  k.key(ui::kKeyEsc);
  sceneEditor(k.services, 0);
  // Slot 0 is taken, so 21 gets slot 1 and 22 gets slot 2. The 33 travels with F8 but not with F4.
  EXPECT_EQ(sceneIn(k, 1).number, 21);
  EXPECT_EQ(sceneIn(k, 1).levels[3], 33);
  EXPECT_EQ(sceneIn(k, 2).number, 22);
  EXPECT_EQ(sceneIn(k, 2).levels[3], 0);
}

TEST_F(SceneEditorTest, AllSlotsInUseRefuseANewNumber) {
  // Each slot holds the scene numbered like the slot, which leaves no slot free and the numbers
  // 4000 and 5000 unknown.
  for (int slot = 0; slot < data::kSceneSlots; ++slot) h.scene(slot, slot, {});
  h.key(fKey(1));
  h.type("5000");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc, 3000);
  h.clearShown();
  runOn(-1);
  EXPECT_TRUE(h.shownWith(1).shows("もう登録できません"));
  EXPECT_EQ(h.show->store.findSceneByNumber(5000), -1);
  // A full store still finds a number it holds; -1 comes back when a new slot would be needed.
  EXPECT_EQ(findOrCreateScene(h.services, 1999), 1999);
  EXPECT_EQ(findOrCreateScene(h.services, 4000), -1);
}

TEST_F(SceneEditorTest, FindOrCreateTakesTheFirstFreeSlot) {
  h.scene(0, 1, {});
  h.scene(2, 2, {});
  const std::string before = h.fileBytes("DMRDATA.SCN");
  // Number 2 is found in slot 2 although slot 1 before it is free. The search by number has to
  // come first, or a second scene 2 would be made.
  EXPECT_EQ(findOrCreateScene(h.services, 2), 2);
  EXPECT_EQ(findOrCreateScene(h.services, 9), 1);
  EXPECT_EQ(sceneIn(h, 1).number, 9);
  EXPECT_TRUE(h.fileBytes("DMRDATA.SCN") == before);  // in the store only
}

TEST_F(SceneEditorTest, UneditedMarkIsDroppedOnLoadAndKeptByCopy) {
  h.scene(0, 4, {{0, 10}});
  h.scene(1, 8, {{0, 20}});
  h.scene(2, 9, {{1, 30}});
  // The literal is split because a hex escape takes all hex digits that follow: written in one
  // piece, the c of the name would become part of the escape.
  const char marked[21] =
      "\x01"
      "cue";
  // The null arguments leave number and levels as they were: scene 8 is still found by its number
  // below, and scene 9 still has its 30 to copy.
  h.show->store.putScene(1, nullptr, marked, nullptr);
  h.show->store.putScene(2, nullptr, marked, nullptr);
  h.key(fKey(1));
  h.type("8");
  h.key(ui::kKeyEnter);
  h.key(fKey(7));  // copy from scene 9 onto 8: name (mark included) and levels
  h.type("9");
  h.key(ui::kKeyEnter);
  h.type("y");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  runOn(0);
  // Loading scene 8 dropped its own marked name, so the mark found here came with the copy from
  // scene 9. The levels are replaced as a whole: the 20 on channel 1 gives way to the 0 of scene
  // 9.
  EXPECT_STREQ(sceneIn(h, 1).name, marked);
  EXPECT_EQ(sceneIn(h, 1).number, 8);
  EXPECT_EQ(sceneIn(h, 1).levels[0], 0);
  EXPECT_EQ(sceneIn(h, 1).levels[1], 30);

  ScreenHarness g;
  g.scene(0, 8, {});
  g.show->store.putScene(0, nullptr, marked, nullptr);
  g.key(ui::kKeyEsc);
  sceneEditor(g.services, 0);
  // The whole name goes, not just the mark in front of it, and leaving the editor stores the empty
  // one.
  EXPECT_STREQ(sceneIn(g, 0).name, "");
}

TEST_F(SceneEditorTest, CopyFromAMissingSceneChangesNothing) {
  h.scene(0, 4, {{0, 10}}, "four");
  h.key(fKey(7));
  h.type("77");
  // A missing source ends the copy without the overwrite question, so no answer is queued.
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc, 3000);
  h.clearShown();
  runOn(0);
  EXPECT_TRUE(h.shownWith(1).shows("シーンがありません"));
  EXPECT_EQ(sceneIn(h, 0).levels[0], 10);
  EXPECT_STREQ(sceneIn(h, 0).name, "four");
}

TEST_F(SceneEditorTest, DisplayModePickedIsKeptAndSavedEscKeepsIt) {
  h.scene(0, 1, {});
  h.key(fKey(9));
  // The pick list is typed from 1, so the 6 chooses mode 5.
  h.type("6");  // mode 5: 12 channels of 0-255, right edge 62
  h.key(ui::kKeyEsc, 500);
  runOn(0);
  EXPECT_EQ(h.show->settings.sceneViewMode, 5);
  const std::string env = h.fileBytes("DMRDATA.ENV");
  // The mode is a 16-bit value at byte 210, so the file must have at least 212 bytes before it is
  // looked at.
  ASSERT_GE(env.size(), 212u);
  EXPECT_EQ(env[210], 5);
  // The window's right frame stands at column 62 now.
  EXPECT_EQ(static_cast<std::uint8_t>(h.text(62, 10, 1)[0]), 0x14) << h.row(10);
  EXPECT_NE(static_cast<std::uint8_t>(h.text(74, 10, 1)[0]), 0x14);

  h.key(fKey(9));
  // The first Esc closes the pick list without a choice, the second one leaves the editor.
  h.key(ui::kKeyEsc);
  h.key(ui::kKeyEsc);
  runOn(0);
  EXPECT_EQ(h.show->settings.sceneViewMode, 5);
}

TEST_F(SceneEditorTest, CaptureWithNoInputArrivingGivesAnAllZeroScene) {
  h.scene(0, 1, {{0, 200}, {150, 99}});
  h.key(fKey(5));
  // F8 keeps the capture even though no input came, so the old 200 and 99 are replaced by zeros.
  h.key(fKey(8), 300);
  h.key(ui::kKeyEsc);
  h.clearShown();
  runOn(0);
  EXPECT_TRUE(h.shownWith(2).shows("外部入力(DMX)がありません"));
  EXPECT_TRUE(h.shownWith(2).shows("記録"));
  const data::Scene scene = sceneIn(h, 0);
  for (int ch = 0; ch < data::kControlChannels; ++ch) ASSERT_EQ(scene.levels[ch], 0) << ch;
}

TEST_F(SceneEditorTest, CaptureCopiesTheInputAndEscDropsIt) {
  h.scene(0, 1, {{0, 200}});
  std::uint8_t input[512] = {};
  input[0] = 40;
  input[7] = 90;
  h.everyMoment([&](std::uint64_t) { h.board.feedInput(input, 5); });
  h.key(fKey(5));
  // This Esc ends the capture alone; the editor stays open and takes the next F5.
  h.key(ui::kKeyEsc, 200);  // dropped
  h.key(fKey(5));
  h.key(fKey(8), 200);  // kept
  h.key(ui::kKeyEsc);
  h.clearShown();
  runOn(0);
  EXPECT_TRUE(h.shownWith(4).shows("外部入力(DMX)を取り込み中"));
  const data::Scene scene = sceneIn(h, 0);
  EXPECT_EQ(scene.levels[0], 40);
  EXPECT_EQ(scene.levels[7], 90);
}

TEST_F(SceneEditorTest, ModifyPicksUpAFaderOnlyOnceItReachedTheLevel) {
  h.scene(0, 1, {{0, 128}});
  std::uint8_t input[512] = {};
  h.everyMoment([&](std::uint64_t now) {
    // The level is 128. At 50 the channel keeps it, at 128 the input has reached it, and from then
    // on the channel follows, down to 60 as well. The waits of 400, 400 and 600 put F8 past 1100,
    // in the last phase.
    input[0] = now < 600 ? 50 : now < 1100 ? 128 : 60;  // below, at, then down again
    input[1] = 30;                                      // channel 2 starts at 0: follows at once
    h.board.feedInput(input, 5);
  });
  std::vector<int> seen;
  h.key(fKey(6));
  h.key(ui::kKeyRight, 400);  // ignored while modifying
  h.key(ui::kKeyRight, 400);
  h.key(fKey(8), 600);
  h.key(ui::kKeyEsc);
  h.clearShown();
  runOn(0);
  EXPECT_TRUE(h.shownWith(2).shows("外部入力(DMX)により修正中"));
  // While the fader was below the scene's level the cell kept it (50 %).
  EXPECT_EQ(h.shownWith(3).text(absX(6), absY(4), 2), "50");
  const data::Scene scene = sceneIn(h, 0);
  EXPECT_EQ(scene.levels[0], 60);
  EXPECT_EQ(scene.levels[1], 30);
}

// Scene 13 open in the editor with channel 1 changed to 50 %, then the
// list (F3) on `deleted`, F5, yes, Esc, Esc.
struct DeleteFromList {
  int deleted;
  // True when the deleted scene is another one than the scene being edited.
  bool editedStays;
};

TEST(SceneEditorListDelete, SceneDeletedFromTheListWhileEditedStaysDeleted) {
  for (const DeleteFromList c : {DeleteFromList{13, false}, DeleteFromList{11, true}}) {
    ScreenHarness fresh;
    ScreenHarness& g = fresh;
    g.engine->boardPresent = 1;
    // Scene n sits in slot n - 10, so the edited scene 13 is in slot 3 and slot 4 is never used.
    for (int n = 10; n <= 13; ++n) g.scene(n - 10, n, {{0, 255}});
    g.saveAll();
    const std::string before = g.fileBytes("DMRDATA.SCN");
    g.key(fKey(1));
    g.type("13");
    g.key(ui::kKeyEnter);
    g.type("50");
    g.key(ui::kKeyEnter);
    g.key(fKey(3));
    g.type(std::to_string(c.deleted).c_str());
    g.key(ui::kKeyEnter);  // the list's cursor on the scene
    g.key(fKey(5));
    g.type("y");
    g.key(ui::kKeyEnter);
    // One Esc leaves the list, the next one the editor.
    g.key(ui::kKeyEsc);
    g.key(ui::kKeyEsc);
    g.clearShown();
    sceneEditor(g.services, -1);

    ASSERT_TRUE(g.shownWith(1).taken());
    // Deleting scene 13 itself leaves the editor without a scene, so it asks for a number again.
    // Deleting scene 11 does not.
    EXPECT_EQ(g.shownWith(1).shows("シーン番号を指定して下さい"), !c.editedStays) << c.deleted;
    const std::size_t size = sizeof(data::Scene);
    const auto slotBytes = [size](const std::string& file, int slot) {
      return file.substr(static_cast<std::size_t>(slot) * size, size);
    };
    const std::string after = g.fileBytes("DMRDATA.SCN");
    ASSERT_EQ(after.size(), before.size());
    // The deleted slot is as free on disk as a slot never used (slot 4).
    EXPECT_EQ(slotBytes(after, c.deleted - 10), slotBytes(before, 4)) << c.deleted;
    EXPECT_EQ(g.show->store.findSceneByNumber(c.deleted), -1) << c.deleted;
    EXPECT_EQ(after.substr(4 * size), before.substr(4 * size));
    // With 11 deleted, the pending 50 percent of scene 13 is stored as 128. With 13 deleted, the
    // pending edit must not be written back, or the scene would return to slot 3.
    if (c.editedStays) {
      EXPECT_EQ(sceneIn(g, 3).number, 13);
      EXPECT_EQ(sceneIn(g, 3).levels[0], 128);  // the edit was written back
      EXPECT_EQ(slotBytes(after, 0), slotBytes(before, 0));
    } else {
      for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(slotBytes(after, slot), slotBytes(before, slot)) << slot;
    }
  }
}

TEST_F(SceneEditorTest, CaptureKeysDoNothingWithoutTheBoard) {
  h.engine->boardPresent = 0;
  h.scene(0, 1, {{0, 200}});
  h.key(fKey(5));
  h.key(fKey(6));
  // One Esc is enough because F5 and F6 start no capture, which would have used it up.
  h.key(ui::kKeyEsc);
  runOn(0);
  EXPECT_EQ(sceneIn(h, 0).levels[0], 200);
}

}  // namespace
}  // namespace dimoria::editors
