#include "platform/terminal/cell_text.h"

#include <gtest/gtest.h>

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

TEST(CellText, TrueColourRowSequence) {
  auto r = row({'A'}, 0x9E);
  EXPECT_EQ(trueColourRow(r.data(), 1, 4), "\x1b[5;1H\x1b[38;2;255;255;85;48;2;97;89;154mA");
  // After a double-byte character the cursor is put explicitly.
  auto k = row({0x93, 0xFA, 'x'}, 0x0F);
  EXPECT_EQ(trueColourRow(k.data(), 3, 0),
            "\x1b[1;1H\x1b[38;2;255;255;202;48;2;12;0;32m日\x1b[1;3Hx");
}

}  // namespace
}  // namespace dimoria::platform
