/*
 * Tests the cursor by feeding it keys and comparing the resulting position, and the grid painter
 * by reading characters and colours back from the screen. Grid joins a window and an active
 * cursor, so a test only chooses columns, page rows and items. Many cases use 300 items in 8
 * columns, which leaves a short last row of four, the place where moves have to be corrected.
 */
#include "ui/list_cursor.h"

#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/ui_test_support.h"

namespace dimoria::ui {
namespace {

using testing::Fixture;

// c points at the w of the same object, so a copy would still refer to the first one's window. The
// row count is rounded up: 300 items in 8 columns give 307 / 8 = 38.
struct Grid {
  Window w = createWindow("", kFrameBlock, 1, 1, 80, 20, kWhite, kBlue);
  ListCursor c;
  Grid(int cols, int pageRows, int items) {
    c = createListCursor(w, 6, 2, cols, pageRows, (items + cols - 1) / cols, items);
    c.active = 1;
  }
};

// The PgUp case in numbers: two PgDn of 15 steps end at top 16, row 14. Of the 15 steps back, 14
// reach row 0 and the last one makes top 15, which is item 15 * 8 = 120.
TEST(ListCursor, MovesOverAGrid) {
  struct Case {
    const char* name;
    int cols, pageRows, items;
    std::vector<std::uint16_t> keys;
    int index, row, top, direction;
  } cases[] = {
      {"End of 300 in 20 x 15", 20, 15, 300, {kKeyEnd}, 299, 14, 0, -1},
      {"Right at the last item does nothing", 20, 15, 300, {kKeyEnd, kKeyRight}, 299, 14, 0, 1},
      {"Down on the last row does nothing", 20, 15, 300, {kKeyEnd, kKeyDown}, 299, 14, 0, 1},
      {"Right wraps to the next row", 20, 15, 300, {kKeyCtrlF, kKeyRight}, 20, 1, 0, 1},
      {"Left at the first item does nothing", 20, 15, 300, {kKeyLeft}, 0, 0, 0, -1},
      {"Left wraps to the previous row", 20, 15, 300, {kKeyDown, kKeyLeft}, 19, 0, 0, -1},
      {"Down scrolls after the page", 8, 15, 300, {kKeyPgDn, kKeyDown}, 128, 14, 2, 1},
      {"Down into a short last row",
       8,
       15,
       300,
       {kKeyEnd, kKeyUp, kKeyCtrlA, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight,
        kKeyRight, kKeyDown},
       299,
       1,
       36,
       1},
      {"Up at the top does nothing", 8, 15, 300, {kKeyUp}, 0, 0, 0, -1},
      {"PgUp scrolls back", 8, 15, 300, {kKeyPgDn, kKeyPgDn, kKeyPgUp}, 120, 0, 15, -1},
      {"Home", 8, 15, 300, {kKeyPgDn, kKeyPgDn, kKeyRight, kKeyHome}, 0, 0, 0, 1},
      {"ctrl+F on a short last row stops at the last item",
       8,
       15,
       300,
       {kKeyEnd, kKeyCtrlA, kKeyCtrlF},
       299,
       1,
       36,
       0},
      {"single row", 10, 1, 5, {kKeyEnd}, 4, 0, 0, -1},
      {"empty list", 1, 5, 0, {kKeyEnd, kKeyDown, kKeyRight}, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Grid g(c.cols, c.pageRows, c.items);
    // A cursor key counts as handled even where the cursor cannot move, so 1 is expected at the
    // edges too.
    for (auto k : c.keys) EXPECT_EQ(listKey(g.c, k), 1) << c.name;
    EXPECT_EQ(listIndex(g.c), c.index) << c.name;
    EXPECT_EQ(g.c.row, c.row) << c.name;
    EXPECT_EQ(g.c.top, c.top) << c.name;
    EXPECT_EQ(g.c.direction, c.direction) << c.name;
  }
}

TEST(ListCursor, DownFromColumn6OfRow36LandsOnColumn3OfRow37) {
  Grid g(8, 15, 300);
  EXPECT_EQ(g.c.rows, 38);
  // Row 36 is outside the first page and becomes its top row, so listDown moves to page row 1
  // without scrolling.
  listGoToRow(g.c, 36);
  g.c.col = 6;
  listDown(g.c);
  EXPECT_EQ(g.c.top + g.c.row, 37);
  EXPECT_EQ(g.c.col, 3);
  EXPECT_EQ(listIndex(g.c), 299);
}

TEST(ListCursor, InactiveCursorAndOtherKeys) {
  Grid g(8, 15, 300);
  g.c.active = 0;
  EXPECT_EQ(listKey(g.c, kKeyDown), 0);
  EXPECT_EQ(listIndex(g.c), 0);
  g.c.active = 1;
  EXPECT_EQ(listKey(g.c, kKeyEnter), 0);
  EXPECT_EQ(listKey(g.c, 'F'), 0);
  listGoToRow(g.c, 99);  // beyond the rows: nothing
  EXPECT_EQ(listIndex(g.c), 0);
  // The rows run from 0 to 37, so the cursor lands on item 296, the first of the short row.
  listGoToLastRow(g.c);
  EXPECT_EQ(g.c.top + g.c.row, 37);
  EXPECT_EQ(g.c.col, 0);
  EXPECT_EQ(g.c.direction, -1);
}

TEST(DrawLevelGrid, CellFormats) {
  struct Case {
    int format;
    int width;
    std::int16_t value;
    std::string text;
    int fg;
  } cases[] = {
      {0, 2, 128, "50", kWhite},   {0, 2, 0, "..", kBlue},        {0, 2, 255, "FF", kWhite},
      {1, 3, 128, "128", kWhite},  {1, 3, 0, "...", kBlue},       {2, 2, 0, "XF", kWhite},
      {2, 2, 1, "CC", kLightRed},  {3, 3, 200, "200", kLightRed}, {3, 3, 255, "255", kWhite},
      {3, 3, 0, "...", kBlue},     {4, 3, 0, "  1", kWhite},      {4, 3, -100, "FUL", kWhite},
      {4, 3, -101, "CHK", kWhite}, {4, 3, -1, "---", kBlue},
  };
  for (const Case& c : cases) {
    Fixture f;
    Grid g(20, 2, 40);
    g.c.cellFormat = static_cast<std::int16_t>(c.format);
    g.c.cellWidth = static_cast<std::int16_t>(c.width);
    g.c.active = 0;
    std::uint8_t bytes[40] = {};
    std::int16_t words[40] = {};
    // The value goes into both arrays, but only format 4 reads the wide one, since codes such as
    // -100 do not fit a byte.
    bytes[1] = static_cast<std::uint8_t>(c.value);
    words[1] = c.value;
    // Turns the other cells into -1; cell 1 is excluded by its address so that a tested value of 0
    // survives.
    for (auto& v : words) v = v == 0 && &v != &words[1] ? -1 : v;
    drawLevelGrid(f.screen, g.c, c.format == 4 ? static_cast<const void*>(words) : bytes,
                  c.format == 4);
    // Cell 1 of row 0 at originX + cellWidth + 1 inside the window.
    const int x = 1 + 6 + c.width + 1;
    // With width 2, x is 10: the grid starts at screen column 7 and a cell takes 3 columns.
    EXPECT_EQ(f.screen.textAt(x, 3, static_cast<int>(c.text.size())), c.text)
        << c.format << " " << c.value;
    EXPECT_EQ(f.screen.cell(x, 3).attr & 15, c.fg) << c.format << " " << c.value;
  }
}

TEST(DrawLevelGrid, HeaderRowNumbersAndCursorCell) {
  Fixture f;
  // The second row holds only items 20 to 29, so its eleventh cell lies past the end.
  Grid g(20, 2, 30);
  g.c.cellFormat = 0;
  g.c.cellWidth = 2;
  std::uint8_t levels[30] = {};
  // Puts the cursor on row 1, column 0, which is screen cell (7, 4).
  listKey(g.c, kKeyDown);
  drawLevelGrid(f.screen, g.c, levels, false);
  // Header: at (originX - 5, originY - 1) inside the window.
  EXPECT_EQ(f.screen.textAt(7, 2, 12), "+1  2  3  4 ");
  EXPECT_EQ(f.screen.textAt(2, 3, 5), "   0 ");
  EXPECT_EQ(f.screen.textAt(2, 4, 5), "  20 ");
  // After column 10 of 20 one extra column.
  EXPECT_EQ(f.screen.textAt(7 + 10 * 3, 3, 3), " ..");
  // The cursor cell on the selection colour; cells past the items blank.
  EXPECT_EQ(f.screen.cell(7, 4).attr >> 4, 2);
  // Ten cells of 3 columns and the extra gap lead to column 38, the place of index 30.
  EXPECT_EQ(f.screen.textAt(7 + 10 * 3 + 1, 4, 2), "  ");
}

}  // namespace
}  // namespace dimoria::ui
