/*
 * Draws windows and menu bars on a fixture's terminal and reads the cells back, checking
 * characters, attributes and elapsed time. Windows write through the fixture's screen, which
 * remembers the front and current window, so the order of draw and destroy calls decides which one
 * looks active. Reads use absolute 1-based screen positions, while text output after a draw uses
 * positions inside the window. Expected strings are counted in Shift-JIS bytes, which equal
 * columns: one for half-width kana, two for kanji.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/cell_text.h"
#include "ui/ui_test_support.h"

namespace dimoria::ui {
namespace {

using testing::Fixture;
using testing::sj;

TEST(Window, DrawnActiveThenInactiveWhenAnotherIsDrawn) {
  // The fixture is declared before the windows, so it is destroyed after them: a window's
  // destructor may still reach its screen to remove itself.
  Fixture f;
  Window a = createWindow("A", kFrameLine | kRuleUnderFirstRow, 2, 2, 20, 8, kWhite, kBrown);
  Window b = createWindow("B", kFrameBlock, 30, 2, 50, 8, kWhite, kBlue);
  drawWindow(f.screen, a);
  EXPECT_EQ(f.screen.frontWindow, &a);
  EXPECT_EQ(f.screen.currentWindow, &a);
  // The title bar puts two blanks before the title.
  EXPECT_EQ(f.shown(2, 2, 3), "  A");
  EXPECT_EQ(f.bg(2, 2), 15);
  // With a line frame, 0x05 is the side, 0x03 and 0x04 the lower corners and 0x06 the horizontal.
  // The title bar is row 2 and the first inner row 3, which places the rule in row 4.
  EXPECT_EQ(f.term.cellAt(2, 3).ch, 0x05);
  EXPECT_EQ(f.term.cellAt(2, 8).ch, 0x03);
  EXPECT_EQ(f.term.cellAt(20, 8).ch, 0x04);
  EXPECT_EQ(f.term.cellAt(5, 8).ch, 0x06);
  EXPECT_EQ(f.term.cellAt(5, 4).ch, 0x06);  // rule under the first inner row
  EXPECT_EQ(f.fg(5, 4), 15);
  drawWindow(f.screen, b);
  EXPECT_EQ(a.isCurrent, 0);
  EXPECT_EQ(f.bg(2, 2), kLightBlue);
  EXPECT_EQ(f.term.cellAt(2, 3).ch, 0x14);  // line frame turned into a block frame
  EXPECT_EQ(f.term.cellAt(5, 8).ch, 0x14);
  EXPECT_EQ(f.fg(2, 3), kLightBlue);
  EXPECT_EQ(f.fg(5, 4), kLightBlue);
  // The inactive look must not overwrite the stored style: redrawing has to bring back the line
  // frame's 0x05 in place of 0x14.
  drawWindow(f.screen, a);
  EXPECT_EQ(f.bg(2, 2), 15);
  EXPECT_EQ(f.term.cellAt(2, 3).ch, 0x05);
  EXPECT_EQ(f.bg(30, 2), kLightBlue);
  // Destroying the active window leaves both references null; b still exists but is not promoted.
  destroyWindow(f.screen, a);
  EXPECT_EQ(f.screen.frontWindow, nullptr);
  EXPECT_EQ(f.screen.currentWindow, nullptr);
}

TEST(Window, TitleIsCutAtTheTitleBarAndTextGoesToTheInnerArea) {
  Fixture f;
  {
    // The bar is 8 columns wide and two go to the leading blanks, so six letters of the title fit.
    // The inner area is columns 2 to 7, which wraps ten characters as six and four.
    Window w = createWindow("ABCDEFGHIJ", kFrameBlock, 1, 1, 8, 5, kWhite, kBlue);
    drawWindow(f.screen, w);
    EXPECT_EQ(f.shown(1, 1, 9), "  ABCDEF ");
    EXPECT_EQ(f.term.cellAt(9, 1).attr, 0x07);
    f.screen.gotoXY(1, 1);
    f.screen.putString("xyz1234567");
    EXPECT_EQ(f.screen.textAt(2, 2, 6), "xyz123");
    EXPECT_EQ(f.screen.textAt(2, 3, 4), "4567");
  }
  // The window went out of scope: no reference is left to it.
  EXPECT_EQ(f.screen.currentWindow, nullptr);
  Window wide = createWindow("T", kFrameBlock, 1, 1, 90, 5, kWhite, kBlue);
  drawWindow(f.screen, wide);
  EXPECT_EQ(f.shown(80, 1, 1), " ");
  // A double-byte character is not split by the cut.
  Window kanji = createWindow(sj("日本"), kFrameBlock, 1, 10, 4, 14, kWhite, kBlue);
  drawWindow(f.screen, kanji);
  EXPECT_EQ(f.shown(1, 10, 4), "  " + sj("日"));
}

TEST(Window, ShadowsScrollAndHelpHints) {
  Fixture f;
  // The desktop is painted first so that the colour shadow has characters underneath to keep.
  f.screen.paintDesktop();
  Window w =
      createWindow("", kFrameScroll | kShadowByColour | kHelpHint, 13, 4, 72, 21, kWhite, kBrown);
  drawWindow(f.screen, w);
  EXPECT_EQ(f.term.cellAt(20, 22).ch, 0x60);  // shadow keeps the character
  EXPECT_EQ(f.term.cellAt(20, 22).attr, 0x01);
  EXPECT_EQ(f.term.cellAt(73, 10).attr, 0x01);
  // The scroll text starts at left + 3 = 16. The hint is 10 bytes, so from column 60 it ends at
  // 69, short of the corner at 72.
  const std::string scroll = sj("PageUp,ctrl+R:上ｽｸﾛｰﾙ");
  EXPECT_EQ(f.shown(16, 21, static_cast<int>(scroll.size())), scroll);
  const std::string hint = sj(" Tab:ﾍﾙﾌﾟ ");
  EXPECT_EQ(f.shown(60, 21, static_cast<int>(hint.size())), hint);
  // This shadow replaces the character as well: row 6, just below the bottom edge, holds 0x14.
  Window c = createWindow("", kFrameBlock | kShadowByCharacters, 2, 2, 6, 5, kWhite, kBlue);
  drawWindow(f.screen, c);
  EXPECT_EQ(f.term.cellAt(4, 6).ch, 0x14);
  EXPECT_EQ(f.term.cellAt(4, 6).attr, 0x01);
}

TEST(Window, AShadowOverTheDesktopIsDrawnOnExactlyItsCells) {
  Fixture f;
  f.screen.paintDesktop();
  Window w = createWindow("", kFrameScroll | kShadowByColour, 13, 4, 72, 21, kWhite, kBrown);
  drawWindow(f.screen, w);
  // The colours each terminal column is drawn in, row y (1-based).
  auto drawn = [&](int y) {
    const platform::Cells& cells = f.term.shown();
    std::vector<std::uint8_t> attrs(80);
    // A glyph can cover more than one cell and is drawn in one colour, so its attribute is spread
    // over all its cells. This compares what is displayed, not what each cell stores. Glyph
    // columns are 0-based: index 12 is column 13.
    for (const platform::Glyph& g :
         platform::rowGlyphs(&cells[static_cast<std::size_t>((y - 1) * 80)], 80)) {
      for (int i = 0; i < g.cells; ++i) attrs[static_cast<std::size_t>(g.column + i)] = g.attr;
    }
    return attrs;
  };
  const std::uint8_t shade = 0x01, desktop = 0x10;
  const auto below = drawn(22);  // row bottom + 1: columns left + 1 to right + 1
  EXPECT_EQ(below[12], desktop);
  for (int x = 14; x <= 73; ++x) EXPECT_EQ(below[static_cast<std::size_t>(x - 1)], shade) << x;
  EXPECT_EQ(below[73], desktop);
  // The side shadow is checked from top + 1 = 5 down to the bottom row, 21.
  for (int y = 5; y <= 21; ++y) {  // column right + 1
    const auto row = drawn(y);
    EXPECT_EQ(row[72], shade) << y;
    EXPECT_EQ(row[73], desktop) << y;
  }
}

TEST(Window, MessagesAndErrorLine) {
  Fixture f;
  Window w = createWindow("", kFrameBlock, 1, 1, 40, 6, kWhite, kBlue);
  // Wider than the window on purpose. The width must come down to 36, which from screen column 3
  // ends at 38, inside the frame at 40.
  w.messageWidth = 60;
  showMessage(f.screen, w, "hello");
  // lastInnerRow() is 6 - 1 - 1 = 4, so the message line is screen row 5; message column 2 is
  // screen column 3.
  EXPECT_EQ(f.screen.textAt(3, 5, 5), "hello");
  clearMessage(f.screen, w);
  EXPECT_EQ(w.messageWidth, 36);
  EXPECT_EQ(f.screen.textAt(3, 5, 5), "     ");
  const auto t0 = f.term.nowMs();
  showRangeError(f.screen, w, 1);
  // The call blocks for 2040 ms on the terminal's clock before it returns.
  EXPECT_EQ(f.term.nowMs() - t0, 540u + 1500u);
  const std::string err = sj("ｴﾗｰ:") + sj("ｽﾃｯﾌﾟｻｲｽﾞが0です");
  EXPECT_EQ(f.shown(15, 5, static_cast<int>(err.size())), err);
  EXPECT_EQ(f.fg(15, 5), kLightRed);
  // The prefix takes four bytes, columns 15 to 18, and the message text after it changes to white.
  EXPECT_EQ(f.fg(19, 5), 15);
}

TEST(MenuBar, ColumnsOfTheLabels) {
  Fixture f;
  // A '$' fills its slot without needing a separator, so "$$" empties keys 6 and 7 and the next
  // label lands on key 8. Labels under six bytes are padded with blanks.
  drawMenuBar(f.screen, sj(" ｼｰﾝ| ﾁｪｲｽ| ｷｭｰ|週ﾀｲﾏｰ|内ｸﾛｯｸ|$$週ﾀｲﾏｰ| 設定|その他"));
  struct {
    int column;
    std::string text;
    int bg;
  } cells[] = {
      {2, "1", kBlack},       {3, sj(" ｼｰﾝ  "), 15},  {10, sj(" ﾁｪｲｽ "), 15},
      {17, sj(" ｷｭｰ  "), 15}, {24, sj("週ﾀｲﾏｰ"), 15}, {32, "5", kBlack},
      {33, sj("内ｸﾛｯｸ"), 15}, {40, "      ", kBlue},  {47, "      ", kBlue},
      {54, sj("週ﾀｲﾏｰ"), 15}, {62, "9", kBlack},      {63, sj(" 設定 "), 15},
      {70, sj("その他"), 15},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(f.screen.textAt(c.column, 24, static_cast<int>(c.text.size())), c.text) << c.column;
    EXPECT_EQ(f.screen.cell(c.column, 24).attr >> 4, c.bg) << c.column;
  }
  EXPECT_EQ(f.screen.cell(2, 24).attr, 0x0A);
  EXPECT_EQ(f.screen.cell(30, 24).attr, 0x07);  // never written
  EXPECT_EQ(f.screen.cell(61, 24).attr, 0x07);
  // An inactive label is shown in the empty-slot colours.
  drawMenuBar(f.screen, sj("$$ 一覧| 検索|-テスト|$$ﾁｪｲｽ編|行挿入|行削除"));
  // The '-' is consumed as a marker and takes no column, leaving the full six bytes for the label.
  EXPECT_EQ(f.screen.textAt(33, 24, 6), sj("テスト"));
  EXPECT_EQ(f.screen.cell(33, 24).attr, 0x10);
  EXPECT_EQ(f.screen.textAt(10, 24, 6), "      ");
  EXPECT_EQ(f.screen.textAt(17, 24, 6), sj(" 一覧 "));
  EXPECT_EQ(f.screen.textAt(24, 24, 6), sj(" 検索 "));
  EXPECT_EQ(f.screen.cell(24, 24).attr, 0xF0);
  EXPECT_EQ(f.screen.textAt(40, 24, 6), "      ");
}

TEST(MenuBar, AbsentEqualsTenDollarsAndLongLabelsSpill) {
  Fixture a, b;
  drawMenuBar(a.screen);
  drawMenuBar(b.screen, "$$$$$$$$$$");
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(a.screen.cell(x, 24), b.screen.cell(x, 24)) << x;
  EXPECT_EQ(a.screen.menuLabels, "");
  // Six bytes fill key 1 and the remaining "GH" runs on into key 2. The '|' then ends that item,
  // which moves X to key 3.
  drawMenuBar(a.screen, "ABCDEFGH|X");
  EXPECT_EQ(a.screen.textAt(3, 24, 6), "ABCDEF");
  EXPECT_EQ(a.screen.textAt(10, 24, 6), "GH    ");
  EXPECT_EQ(a.screen.textAt(17, 24, 6), "X     ");
  // Redrawn from the remembered copy.
  a.screen.fillRect(1, 24, 80, 24, 0);
  redrawMenuBar(a.screen);
  EXPECT_EQ(a.screen.textAt(17, 24, 6), "X     ");
  highlightMenuKey(a.screen, 10);
  EXPECT_EQ(a.screen.cell(70, 24).attr >> 4, kBlue);
  EXPECT_EQ(a.screen.cell(75, 24).attr >> 4, kBlue);
  // Slots are 7 columns apart, with 2 more after keys 4 and 8: key 5 is 3 + 4 * 7 + 2 = 33 and key
  // 9 is 3 + 8 * 7 + 4 = 63.
  EXPECT_EQ(menuLabelColumn(5), 33);
  EXPECT_EQ(menuLabelColumn(9), 63);
}

}  // namespace
}  // namespace dimoria::ui
