/*
 * The patch, attribute and limit screens are driven here with queued keys against a headless
 * terminal and a board whose output frame can be read. Where the light itself matters, Stage puts
 * control channel 3 at full and the test looks at the frame, sometimes at every moment while the
 * screen runs, because leaving already undoes the state of interest. Other checks read the tables
 * in memory, the cells on the screen and the saved files. Channels are counted from 1 on the
 * screen and from 0 in tables and frame.
 */
#include "settings/output_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/screen_harness.h"
#include "data/patch.h"
#include "engine/board_access.h"
#include "ui/keys.h"

namespace dimoria::settings {
namespace {

using control::ScreenHarness;
using ui::fKey;
using ui::kKeyEnter;
using ui::kKeyEsc;
using ui::kKeyRight;

// The windows' inner areas start at screen column 6, row 3; the grids at
// inner (6, 4).
int cellX(int column, int width = 3) {
  // Inner column 6 of a window whose inner area starts at 6 is screen column 11. Two-wide cells
  // have one extra blank after the tenth, so cell 10 stands at 11 + 30 + 1 = 42.
  int x = 11 + column * (width + 1);
  if (width == 2 && column > 9) ++x;
  return x;
}
int cellY(int row) { return 6 + row; }
// The argument is the outer width: 48 for the patch and limit windows (columns 5 to 52), 68 for
// the attributes (5 to 72).
std::string readout(ScreenHarness& h, int windowWidth) { return h.text(6 + windowWidth - 6, 3, 3); }

// The harness with the board answering, so the frame reaches it, and
// control channel 3 (index 2) at full on player 0.
struct Stage {
  ScreenHarness h;
  Stage() {
    engine::probeBoard(*h.engine);
    data::Level levels[data::kControlChannels] = {};
    levels[2] = 255;
    h.runner->showLevelsNow(0, levels);
  }
  // The slot index counts from 0, so slot(9) is DMX channel 10.
  std::uint8_t slot(int dmx) const { return h.board.frame()[dmx]; }
};

data::PatchTable patFile(ScreenHarness& h) {
  data::PatchTable table{};
  const std::string bytes = h.fileBytes("DMRDATA.PAT");
  EXPECT_EQ(bytes.size(), sizeof table);
  if (bytes.size() == sizeof table) std::memcpy(&table, bytes.data(), sizeof table);
  return table;
}

int patAt(const data::PatchTable& table, int i) {
  std::int16_t v;
  // The entries start at byte 21, so each 16-bit value lies at an odd offset (entry 9 at 39);
  // memcpy reads it without an unaligned access.
  std::memcpy(&v, reinterpret_cast<const char*>(&table) + 21 + 2 * i, 2);
  return v;
}

TEST(PatchScreenTest, CheckOutputsFullWhileTheStoredEntryKeepsItsChannel) {
  Stage st;
  ScreenHarness& h = st.h;
  h.clearShown();
  bool fullDuringCheck = false;
  // The check exists only while the screen runs, so the live entry and the output are sampled
  // together at every moment and not after the return.
  h.afterEveryMoment([&](std::uint64_t) {
    if (h.show->livePatch[9] == data::kPatchTest && st.slot(9) == 255) fullDuringCheck = true;
  });
  for (int i = 0; i < 9; ++i) h.key(kKeyRight);  // DMX channel 10
  h.key(fKey(1));
  h.key(kKeyEsc, 500);
  editPatch(h.services);
  EXPECT_TRUE(h.sawShown("CHK"));
  EXPECT_TRUE(fullDuringCheck);
  EXPECT_EQ(int{h.show->patch.patch[9]}, 9);
  EXPECT_EQ(h.show->livePatch[9], 9);
  // Some virtual time has to pass before the board's frame follows the restored patch. Control
  // channel 10 is at zero, so the slot falls from 255 to 0.
  h.terminal.sleepMs(100);
  EXPECT_EQ(st.slot(9), 0);
  EXPECT_EQ(patAt(patFile(h), 9), 9);
}

TEST(PatchScreenTest, CheckEndsWithF2AndFullAndReleaseMoveOn) {
  Stage st;
  ScreenHarness& h = st.h;
  // Neither key moves the cursor, so the Right key below goes from channel 1 to 2.
  h.keys({fKey(1), fKey(2)});    // channel 1: check and back
  h.keys({kKeyRight, fKey(3)});  // channel 2 always full, on to 3
  h.key(fKey(4));                // channel 3 released, on to 4
  h.key(kKeyEsc, 300);
  editPatch(h.services);
  EXPECT_EQ(h.show->livePatch[0], 0);
  EXPECT_EQ(int{h.show->patch.patch[1]}, data::kPatchFull);
  EXPECT_EQ(int{h.show->patch.patch[2]}, data::kPatchNone);
  EXPECT_EQ(readout(h, 48), "  4");
  EXPECT_EQ(h.text(cellX(1), cellY(0), 3), "FUL");
  EXPECT_EQ(h.text(cellX(2), cellY(0), 3), "---");
  h.terminal.sleepMs(100);
  // No level is set on control channel 2, so this 255 comes from the always-full entry alone.
  EXPECT_EQ(st.slot(1), 255);
  EXPECT_EQ(st.slot(2), 0);  // control channel 3 at full, but unpatched
  const data::PatchTable pat = patFile(h);
  EXPECT_EQ(patAt(pat, 1), data::kPatchFull);
  EXPECT_EQ(patAt(pat, 2), data::kPatchNone);
}

TEST(PatchScreenTest, TypedControlChannels) {
  struct Case {
    const char* typed;
    int stored;   // entry of DMX channel 1 afterwards
    int readout;  // the cursor's channel afterwards
  };
  const Case cases[] = {
      {"1", 0, 2},
      {"300", 299, 2},
      {"301", -1, 1},
      {"0", -1, 1},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    // The harness starts with a one-to-one patch, where channel 1 already holds 0. Clearing it
    // makes an accepted 1 differ from a refused entry, which stays at -1 with the cursor still on
    // channel 1.
    data::patchClear(*h.show);
    h.type(c.typed);
    h.keys({kKeyEnter, kKeyEsc});
    editPatch(h.services);
    EXPECT_EQ(int{h.show->patch.patch[0]}, c.stored) << c.typed;
    EXPECT_EQ(h.show->livePatch[0], c.stored) << c.typed;
    EXPECT_EQ(readout(h, 48), (c.readout == 2 ? "  2" : "  1")) << c.typed;
  }
}

TEST(PatchScreenTest, ThroughPatchAndReleaseAllAskFirst) {
  ScreenHarness h;
  h.keys({fKey(7), 'n', kKeyEnter});  // No: the patch stays
  h.keys({fKey(7), 'y', kKeyEnter});
  h.key(kKeyEsc);
  editPatch(h.services);
  for (int i = 0; i < data::kDmxChannels; ++i) ASSERT_EQ(int{h.show->patch.patch[i]}, -1) << i;
  EXPECT_EQ(h.text(cellX(0), cellY(0), 3), "---");

  ScreenHarness t;
  // Cleared first, because the starting patch would otherwise look the same as the result of F5.
  data::patchClear(*t.show);
  t.keys({fKey(5), 'y', kKeyEnter});
  for (int i = 0; i < 30; ++i) t.key(ui::kKeyDown);  // the row of channels 301 to 310
  t.key(kKeyEsc);
  editPatch(t.services);
  for (int i = 0; i < data::kDmxChannels; ++i) {
    // There are only 300 control channels, so DMX channels 301 to 512 have no partner and stay
    // unpatched.
    ASSERT_EQ(int{t.show->patch.patch[i]}, i < 300 ? i : -1) << i;
    ASSERT_EQ(t.show->livePatch[i], int{t.show->patch.patch[i]}) << i;
  }
  // Row 30 is the last visible row: 291 to 300 above 301 to 310.
  EXPECT_EQ(t.text(cellX(0), cellY(13), 3), "291");
  EXPECT_EQ(t.text(cellX(9), cellY(13), 3), "300");
  for (int d = 0; d < 10; ++d) EXPECT_EQ(t.text(cellX(d), cellY(14), 3), "---") << d;
  EXPECT_EQ(patAt(patFile(t), 299), 299);
  EXPECT_EQ(patAt(patFile(t), 300), -1);
}

TEST(PatchScreenTest, RepatchingMovesALevelToAnotherSlot) {
  Stage st;
  ScreenHarness& h = st.h;
  h.clearShown();
  bool both = false;
  h.afterEveryMoment([&](std::uint64_t) {
    if (st.slot(19) == 255 && st.slot(2) == 255) both = true;
  });
  for (int i = 0; i < 19; ++i) h.key(kKeyRight);  // DMX channel 20
  h.type("3");
  h.key(kKeyEnter);
  // The typed number moved the cursor on to channel 21, so 18 steps back reach channel 3. Until F4
  // is pressed there, both channels follow control channel 3, which is what the sampling looks
  // for.
  for (int i = 0; i < 18; ++i) h.key(ui::kKeyLeft);  // DMX channel 3
  h.key(fKey(4), 300);
  h.key(kKeyEsc, 300);
  editPatch(h.services);
  EXPECT_TRUE(both);
  h.terminal.sleepMs(100);
  EXPECT_EQ(st.slot(19), 255);
  EXPECT_EQ(st.slot(2), 0);
  const data::PatchTable pat = patFile(h);
  EXPECT_EQ(patAt(pat, 19), 2);
  EXPECT_EQ(patAt(pat, 2), -1);
}

TEST(PatchScreenTest, TabShowsTheHelpAndGivesTheScreenBack) {
  ScreenHarness h;
  // The first Esc closes the help and the second leaves the patch screen.
  h.keys({kKeyRight, ui::kKeyTab, kKeyEsc, kKeyEsc});
  editPatch(h.services);
  EXPECT_TRUE(h.sawShown("チェック出力をONにする"));
  EXPECT_FALSE(h.shows("チェック出力をONにする"));
  // The label is drawn only with a fresh window, so finding it shows that the whole window was
  // painted again after the help.
  EXPECT_TRUE(h.shows("出力 ch.:"));
  EXPECT_TRUE(h.shows("パッチの設定"));
  EXPECT_EQ(readout(h, 48), "  2");
}

TEST(AttributeScreenTest, CutAndCrossFadeMoveOn) {
  ScreenHarness h;
  for (int i = 0; i < 4; ++i) h.key(kKeyRight);  // control channel 5
  h.key(fKey(2));
  // F2 cuts channel 6 and moves to 7, Left returns to 6, and F1 makes it cross-fade and moves to 7
  // again.
  h.keys({fKey(2), ui::kKeyLeft, fKey(1), fKey(3), '5', kKeyEsc});
  editChannelAttributes(h.services);
  EXPECT_EQ(h.show->attributes.attribute[4], 1);
  EXPECT_EQ(h.show->attributes.attribute[5], 0);  // cut, then cross-fade again
  EXPECT_EQ(h.text(cellX(4, 2), cellY(0), 2), "CC");
  EXPECT_EQ(h.terminal.cellAt(cellX(4, 2), cellY(0)).attr & 0x0F, ui::kLightRed);
  EXPECT_EQ(h.text(cellX(5, 2), cellY(0), 2), "XF");
  // F1 moved on to channel 7; F3 and digits do nothing.
  EXPECT_EQ(readout(h, 68), "  7");
  EXPECT_TRUE(h.shows("XF=ｸﾛｽ･ﾌｪｰﾄﾞ･ﾓｰﾄﾞ/ CC=ｶｯﾄ･ﾁｪﾝｼﾞ･ﾓｰﾄﾞ"));
  const std::string atr = h.fileBytes("DMRDATA.ATR");
  ASSERT_EQ(atr.size(), 512u);
  EXPECT_EQ(atr[4], 1);
  EXPECT_EQ(atr[5], 0);
}

TEST(AttributeScreenTest, TabShowsItsOwnPage) {
  ScreenHarness h;
  h.keys({ui::kKeyTab, kKeyEsc, kKeyEsc});
  editChannelAttributes(h.services);
  EXPECT_TRUE(h.sawShown("クロスフェードにする"));
  EXPECT_FALSE(h.sawShown("チェック出力をONにする"));
  EXPECT_TRUE(h.shows("ｺﾝﾄﾛｰﾙ ch.:"));
}

TEST(LimitScreenTest, PercentKeysAndTypedLimits) {
  Stage st;
  ScreenHarness& h = st.h;
  data::patchOneToOne(*h.show);
  // F1 to F6 on channels 1 to 6, then F4 on 7 (70 %).
  h.keys({fKey(1), fKey(2), fKey(3), fKey(4), fKey(5), fKey(6), fKey(4), fKey(7)});
  // Back to channel 1, since the keys above left the cursor on channel 8, where F7 did nothing and
  // the limit stayed 255.
  h.key(ui::kKeyHome);
  h.keys({kKeyRight, kKeyRight});  // channel 3: control channel 3 at full
  h.type("0");
  h.key(kKeyEnter);
  h.type("256");  // refused
  h.keys({kKeyEnter, kKeyEsc});
  editOutputLimits(h.services);
  const int expected[8] = {255, 230, 0, 179, 153, 128, 179, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h.show->limits.limit[i], expected[i]) << i;
  EXPECT_EQ(h.text(cellX(2), cellY(0), 3), "...");
  EXPECT_EQ(h.terminal.cellAt(cellX(2), cellY(0)).attr & 0x0F, ui::kBlue);
  EXPECT_EQ(h.text(cellX(3), cellY(0), 3), "179");
  EXPECT_EQ(h.terminal.cellAt(cellX(3), cellY(0)).attr & 0x0F, ui::kLightRed);
  // The typed 0 moved the cursor to channel 4; the refused 256 left it there with its 179.
  EXPECT_EQ(readout(h, 48), "  4");
  h.terminal.sleepMs(100);
  EXPECT_EQ(st.slot(2), 0);  // the 0 limit keeps it dark
  const std::string lmt = h.fileBytes("DMRDATA.LMT");
  ASSERT_EQ(lmt.size(), 512u);
  // Plain char may be signed, and 179 would then compare as -77.
  EXPECT_EQ(static_cast<std::uint8_t>(lmt[3]), 179);
  EXPECT_EQ(static_cast<std::uint8_t>(lmt[2]), 0);
}

TEST(LimitScreenTest, ReleaseAllAsksFirstAndTabHasNoPage) {
  ScreenHarness h;
  h.show->limits.limit[7] = 10;
  // Enter alone accepts No, so the limit of 10 must survive the first run; the second run on the
  // same harness then removes it.
  h.keys({fKey(8), kKeyEnter});  // the answer starts at No
  h.keys({ui::kKeyTab, kKeyEsc});
  editOutputLimits(h.services);
  EXPECT_EQ(h.show->limits.limit[7], 10);

  h.keys({fKey(8), 'y', kKeyEnter, kKeyEsc});
  editOutputLimits(h.services);
  for (int i = 0; i < data::kDmxChannels; ++i) ASSERT_EQ(h.show->limits.limit[i], 255) << i;
}

}  // namespace
}  // namespace dimoria::settings
