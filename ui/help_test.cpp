/*
 * Checks the field limits of the help table and runs showHelp against a scripted terminal. Keys
 * are queued before the call, because the viewer returns only on Esc. What a page looks like while
 * it is open is sampled from the onTimeAdvance callback, at moments between two keys, and compared
 * with fixed columns and attributes. What has to outlast the viewer, such as the hold cell or the
 * restored screen, is checked after the call.
 */
#include "ui/help.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/keys.h"
#include "ui/ui_test_support.h"
#include "ui/window.h"

namespace dimoria::ui {
namespace {

using testing::Fixture;
using testing::sj;

// Screen row of help line i (0-based) and its first column.
constexpr int kLineX = 15;
// A page shows 16 lines, so they take rows 5 to 20.
int lineY(int i) { return 5 + i; }

// A line is 55 columns wide: 17 for the label, 2 for the colon and space, 36 for the text. strlen
// counts code page 932 bytes, so a kanji takes two.
TEST(HelpTable, EntriesFitTheirFieldsAndEveryPageEntryExists) {
  const std::uint8_t* pages[] = {kHelpMainMenu,  kHelpSceneEditor,       kHelpChaseEditor,
                                 kHelpChaseTest, kHelpSceneList,         kHelpChaseList,
                                 kHelpTimerDays, kHelpTimerRange,        kHelpTimerProgram,
                                 kHelpTimerTime, kHelpContactProgram,    kHelpContactStart,
                                 kHelpPatch,     kHelpChannelAttributes, kHelpCueTest};
  for (const std::uint8_t* page : pages) {
    for (int i = 1; i <= page[0]; ++i) {
      const HelpEntry& e = helpEntry(page[i]);
      // Entry 99 draws as a blank line, so the rule that a label is not empty leaves it out.
      if (page[i] == 99) continue;
      EXPECT_NE(e.label[0], '\0') << int(page[i]);
      const char kind = e.label[0];
      if (kind != '-' && kind != '*' && kind != '+') {
        EXPECT_LE(std::strlen(e.label), 17u) << int(page[i]);
        EXPECT_GT(std::strlen(e.text), 0u) << int(page[i]);
        EXPECT_LE(std::strlen(e.text), 36u) << int(page[i]);  // the line's text field
      }
    }
  }
  EXPECT_EQ(kHelpSceneEditor[0], 30);
  EXPECT_EQ(kHelpSceneList[0], 13);
  EXPECT_STREQ(helpEntry(169).text, sj("調光出力のホールド/解除").c_str());
  EXPECT_STREQ(helpEntry(55).label, sj("Shift+ F9[内容挿]").c_str());
}

TEST(ShowHelp, AltF10InsideThePageLeavesTheStatusCellShowingTheHold) {
  Fixture f;
  bool held = false;
  // Returns the new state, so the two visits take the flag to true and back to false.
  f.screen.hooks.toggleHold = [&] { return held = !held; };
  f.screen.hooks.holdState = [&] { return held; };
  f.screen.paintDesktop();
  drawMenuBarAndStatus(f.screen, "menu");
  f.term.pushKeys({kKeyAltF10, kKeyEsc});
  showHelp(f.screen, kHelpMainMenu);
  EXPECT_TRUE(held);
  EXPECT_EQ(f.shown(77, 24, 3), "HLD");
  EXPECT_EQ(f.fg(77, 24), kYellow);
  EXPECT_EQ(f.bg(77, 24), kRed);
  // And back off inside the next visit.
  f.term.pushKeys({kKeyAltF10, kKeyEsc});
  showHelp(f.screen, kHelpMainMenu);
  EXPECT_EQ(f.shown(77, 24, 3), "OK ");
  EXPECT_EQ(f.bg(77, 24), kBlue);
}

TEST(ShowHelp, PagingTheSceneEditorPage) {
  Fixture f;
  f.screen.paintDesktop();
  drawMenuBarAndStatus(f.screen, "menu");
  f.screen.refreshScreen();
  const platform::Cells before = f.term.shown();
  std::vector<std::string> firstLines;
  int step = 0;
  std::string line0[4];
  std::string line15[4];
  f.term.onTimeAdvance = [&](std::uint64_t) {
    if (step < 4) {
      line0[step] = f.term.textAt(kLineX, lineY(0), 55);
      line15[step] = f.term.textAt(kLineX, lineY(15), 55);
    }
  };
  // Each key is read after the screen was drawn once more.
  f.term.pushKey(kKeyPgDn, 100);
  f.term.pushKey(kKeyPgDn, 100);
  f.term.pushKey(kKeyPgUp, 100);
  f.term.pushKey(kKeyEsc, 100);
  // Copied before the member is replaced; calling the member from the new callback would recurse.
  auto observe = f.term.onTimeAdvance;
  // Samples fall at 50, 150, 250 and 350, halfway between keys 100 apart: on the first page, after
  // each PgDn and after PgUp.
  std::uint64_t next = 50;
  f.term.onTimeAdvance = [&](std::uint64_t now) {
    if (now >= next && step < 4) {
      observe(now);
      ++step;
      next += 100;
    }
  };
  showHelp(f.screen, kHelpSceneEditor);
  // With fewer samples some strings below would still be empty, so the test stops here.
  ASSERT_EQ(step, 4);
  // First page: the heading in style 0 over the full width.
  EXPECT_EQ(line0[0], "  " + sj("ファンクションキー・メニュー") + std::string(53 - 28, ' '));
  // Second page: lines 17 to 30 and two blank lines.
  EXPECT_NE(line0[1], line0[0]);
  EXPECT_EQ(line15[1], std::string(55, ' '));
  EXPECT_EQ(line0[2], line0[1]);      // a second PgDn changes nothing
  EXPECT_EQ(line0[3], line0[0]);      // PgUp returns
  EXPECT_EQ(f.term.shown(), before);  // the screen, menu bar included, is back
}

TEST(ShowHelp, LineKindsAndShortPage) {
  Fixture f;
  f.term.pushKey(kKeyPgDn);
  f.term.pushKey(kKeyEsc, 100);
  bool checked = false;
  f.term.onTimeAdvance = [&](std::uint64_t now) {
    // The callback can fire many times; the flag lets the checks run once, before Esc arrives at
    // 100.
    if (checked || now < 50) return;
    checked = true;
    // Scene list page: 120, 29, 35, 169, 99, 121, 28 ...; PgDn was ignored.
    EXPECT_EQ(f.term.cellAt(kLineX, lineY(0)).attr, 0x71);
    // The label is 10 bytes long, so 7 spaces right-align it in 17 columns.
    const std::string label = sj("F5[ 削除 ]");
    EXPECT_EQ(f.term.textAt(kLineX, lineY(1), 19),
              std::string(17 - label.size(), ' ') + label + ": ");
    EXPECT_EQ(f.term.cellAt(kLineX + 16, lineY(1)).attr, 0x6E);
    EXPECT_EQ(f.term.cellAt(kLineX + 19, lineY(1)).attr, 0x6F);
    EXPECT_EQ(f.term.textAt(kLineX, lineY(4), 55), std::string(55, ' '));
    EXPECT_EQ(f.term.textAt(kLineX, lineY(13), 55), std::string(55, ' '));
  };
  showHelp(f.screen, kHelpSceneList);
  // Without this the test would pass even if the callback had never reached its checks.
  EXPECT_TRUE(checked);
  Fixture g;
  g.term.pushKey(kKeyEsc, 100);
  bool seen = false;
  g.term.onTimeAdvance = [&](std::uint64_t now) {
    if (seen || now < 50) return;
    seen = true;
    // Main menu page, line 7 is the separator: 55 '_' in blue.
    EXPECT_EQ(g.term.textAt(kLineX, lineY(7), 55), std::string(55, '_'));
    EXPECT_EQ(g.term.cellAt(kLineX, lineY(7)).attr, 0x61);
    // Notes are indented eight columns in light cyan.
    EXPECT_EQ(g.term.textAt(kLineX, lineY(9), 9), "        [");
    EXPECT_EQ(g.term.cellAt(kLineX + 8, lineY(9)).attr, 0x6B);
  };
  showHelp(g.screen, kHelpMainMenu);
  EXPECT_TRUE(seen);
}

TEST(ShowHelp, AltF10StillTogglesTheHold) {
  Fixture f;
  f.term.pushKeys({kKeyAltF10, kKeyEsc});
  showHelp(f.screen, kHelpChaseList);
  EXPECT_TRUE(f.screen.hold);
}

}  // namespace
}  // namespace dimoria::ui
