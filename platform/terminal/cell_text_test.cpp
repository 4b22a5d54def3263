#include "platform/terminal/cell_text.h"
#include "platform/terminal/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dimoria::platform {
namespace {

std::vector<Cell> row(std::initializer_list<std::uint8_t> bytes, std::uint8_t attr = 0x1F) {
  std::vector<Cell> r;
  for (auto b : bytes) r.push_back({b, attr});
  return r;
}

TEST(CellText, DoubleByteCharactersTakeTwoCells) {
  auto r = row({0x93, 0xFA, 'A', 0xB1});
  auto g = rowGlyphs(r.data(), static_cast<int>(r.size()));
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0], (Glyph{0, 2, 0x1F, "日"}));
  EXPECT_EQ(g[1], (Glyph{2, 1, 0x1F, "A"}));
  EXPECT_EQ(g[2], (Glyph{3, 1, 0x1F, "ｱ"}));
}

TEST(CellText, ConsoleGlyphsAndControlBytes) {
  struct C {
    std::vector<Cell> cells;
    std::vector<std::string> texts;
  } cases[] = {
      {row({0xF0, 0x40}), {"▁", "▁"}},
      {row({0xF0, 0x4F}), {"█", "█"}},
      {row({0xF0, 0x50}), {"▏", " "}},
      {row({0xF0, 0x57}), {"█", " "}},
      {row({0xF0, 0x5B}), {"█", "▌"}},
      {row({0xF0, 0x60}), {"░", "░"}},
      {row({0x14, 0x03, 0x04, 0x05, 0x06, 0x1D, 0x13, 0x18, 0x7F, 0x11, 0x1C}),
       {"█", "└", "┘", "│", "─", "│", "┬", "┴", "┼", "→", "←"}},
      // Stray control bytes, a lone lead byte at the end, bytes with no glyph.
      {row({0x07, 0x1B, 0x80, 0x81}), {"·", "·", "·", "·"}},
  };
  for (const auto& c : cases) {
    auto g = rowGlyphs(c.cells.data(), static_cast<int>(c.cells.size()));
    ASSERT_EQ(g.size(), c.texts.size());
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].utf8, c.texts[i]) << i;
  }
}

TEST(CellText, DoubleByteCharactersOneColumnWideFillBothCells) {
  struct C {
    std::vector<Cell> cells;
    std::vector<std::string> texts;
  } cases[] = {
      // A heavy rule stays unbroken; frame pieces carry their right arm on.
      {row({0x84, 0xAA, 0x84, 0xAA}), {"━", "━", "━", "━"}},
      {row({0x84, 0xAC, 0x84, 0xAA, 0x84, 0xAD}), {"┏", "━", "━", "━", "┓", " "}},
      {row({0x84, 0xAB}), {"┃", " "}},
      {row({0x81, 0x5C}), {"―", "―"}},
      // Arrows get their shaft: "←─,", "─→".
      {row({0x81, 0xA9, ','}), {"←", "─", ","}},
      {row({0x81, 0xA8}), {"─", "→"}},
      {row({0x81, 0xAA}), {"↑", " "}},
      {row({0x81, 0x7E}), {"×", " "}},
  };
  for (const auto& c : cases) {
    auto g = rowGlyphs(c.cells.data(), static_cast<int>(c.cells.size()));
    ASSERT_EQ(g.size(), c.texts.size()) << c.texts[0];
    for (std::size_t i = 0; i < g.size(); ++i) {
      EXPECT_EQ(g[i].utf8, c.texts[i]) << c.texts[0] << " " << i;
      EXPECT_EQ(g[i].cells, 1) << c.texts[0] << " " << i;
      EXPECT_EQ(g[i].column, static_cast<int>(i));
    }
  }
}

TEST(CellText, EachHalfOfASplitCharacterKeepsItsCellsColours) {
  // A shadow that starts on the second half of a desktop tile, and one that
  // ends on the first half, shade exactly their own cells.
  std::vector<Cell> r = {{0xF0, 0x10}, {0x60, 0x01}, {0xF0, 0x01}, {0x60, 0x10},
                         {0x84, 0x10}, {0xAA, 0x01}, {0xF0, 0x10}, {0x44, 0x01}};
  auto g = rowGlyphs(r.data(), static_cast<int>(r.size()));
  ASSERT_EQ(g.size(), 8u);
  for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].attr, r[i].attr) << i;
  // A character two columns wide stays one glyph in its first cell's colours.
  auto k = row({0x93, 0xFA});
  k[1].attr = 0x01;
  auto wide = rowGlyphs(k.data(), 2);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].attr, 0x1F);
}

TEST(CellText, TileHalfLeftUnderAShadowIsStillTheTile) {
  // A frame corner over a tile's first half, the second half under the
  // window's shadow; elsewhere 0x60 is the character "`".
  std::vector<Cell> r = {{0x04, 0x6A}, {0x60, 0x01}, {0xF0, 0x10},
                         {0x60, 0x10}, {0x60, 0x07}, {'a', 0x01}};
  auto g = rowGlyphs(r.data(), static_cast<int>(r.size()));
  ASSERT_EQ(g.size(), 6u);
  const char* expected[] = {"┘", "░", "░", "░", "`", "a"};
  for (std::size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].utf8, expected[i]) << i;
    EXPECT_EQ(g[i].attr, r[i].attr) << i;
  }
}

// Over rows of bytes that pair and split in every way: the glyphs from
// the glyph start of any cell on are the row's own glyphs from there, and
// the start is the cell itself or, inside a pair, the cell before.
TEST(CellText, GlyphStartsAgreeWithTheRowsGlyphs) {
  const std::uint8_t bytes[] = {0x82, 0xA0, 0x88, 0x9F, 0xF0, 0x40, 0x60, 0x20, 0x41, 0xE0, 0xB1};
  std::uint32_t state = 7;
  for (int n = 0; n < 200; ++n) {
    std::vector<Cell> r;
    for (int x = 0; x < 30; ++x) {
      state = state * 1103515245u + 12345u;
      r.push_back({bytes[(state >> 16) % sizeof bytes], static_cast<std::uint8_t>(state >> 8)});
    }
    const int count = static_cast<int>(r.size());
    const auto all = rowGlyphs(r.data(), count);
    for (int x = 0; x < count; ++x) {
      const int from = glyphStart(r.data(), count, x);
      ASSERT_TRUE(from == x || from == x - 1) << "row " << n << " cell " << x;
      auto tail = rowGlyphs(r.data() + from, count - from);
      for (Glyph& g : tail) g.column += from;
      auto first =
          std::find_if(all.begin(), all.end(), [&](const Glyph& g) { return g.column >= from; });
      ASSERT_EQ(tail, std::vector<Glyph>(first, all.end())) << "row " << n << " cell " << x;
    }
  }
}

TEST(CellText, TrueColourRowSequence) {
  auto r = row({'A'}, 0x9E);
  EXPECT_EQ(trueColourRow(r.data(), 1, 4), "\x1b[5;1H\x1b[38;2;255;255;85;48;2;97;89;154mA");
  // After a double-byte character the cursor is put explicitly.
  auto k = row({0x93, 0xFA, 'x'}, 0x0F);
  EXPECT_EQ(trueColourRow(k.data(), 3, 0),
            "\x1b[1;1H\x1b[38;2;255;255;202;48;2;12;0;32m日\x1b[1;3Hx");
}

TEST(CellText, ASpanOfARowStartsAtTheGlyphThatCoversItsFirstCell) {
  auto k = row({'a', 0x93, 0xFA, 'b', 'c'}, 0x0F);
  const std::string sgr = trueColourSgr(0x0F);
  const struct {
    int from, to;
    std::string sent;
  } cases[] = {
      {3, 3, "\x1b[1;4H" + sgr + "b"},
      {2, 3, "\x1b[1;2H" + sgr + "日\x1b[1;4Hb"},  // the trail cell: the whole character
      {1, 1, "\x1b[1;2H" + sgr + "日"},
      {0, -1, "\x1b[1;1H" + sgr + "a日\x1b[1;4Hbc"},
      {4, 4, "\x1b[1;5H" + sgr + "c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trueColourRow(k.data(), 5, 0, c.from, c.to), c.sent) << c.from << "-" << c.to;
}

TEST(CellText, BlanksKeepTheColoursBeforeThemWhenOnlyTheirForegroundDiffers) {
  // Values between blanks of another foreground, as the run screen's level
  // grid draws them: one colour change for the whole run.
  auto r = row({'6', '2', ' ', '6', '2', ' ', 'x'}, 0x8E);
  r[2].attr = r[5].attr = 0x80;
  r[6].attr = 0x8F;
  EXPECT_EQ(trueColourRow(r.data(), 7, 0),
            "\x1b[1;1H" + trueColourSgr(0x8E) + "62 62 " + trueColourSgr(0x8F) + "x");

  const Glyph blank{0, 1, 0x10, " "}, letter{0, 1, 0x10, "a"}, wideBlank{0, 2, 0x10, " "};
  const struct {
    Glyph g;
    int previous;
    int drawn;
  } cases[] = {
      {blank, 0x1E, 0x1E},      // same background: the previous colours
      {blank, 0x2E, 0x10},      // another background shows
      {blank, -1, 0x10},        // the first glyph of a row
      {letter, 0x1E, 0x10},     // a character shows its own foreground
      {wideBlank, 0x1E, 0x10},  // only single blanks
  };
  for (const auto& c : cases)
    EXPECT_EQ(drawnAttr(c.g, c.previous), c.drawn) << c.g.utf8 << c.previous;
}

}  // namespace
}  // namespace dimoria::platform
