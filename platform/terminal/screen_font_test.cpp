/*
 * Feeds the parser short in-memory fonts that mix usable and unusable lines, and checks both the
 * kept rows and the empty result.
 */
#include "platform/terminal/screen_font.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dimoria::platform {
namespace {

TEST(ScreenFont, ParsesNarrowGlyphsOfSingleByteCharacters) {
  std::istringstream in(
      "0041:0000000018242442427E424242420000\n"
      "FF76:000808087F0909090911111222224400\n"
      "65E5:00000000000000000000000000000000000000000000000000000000000000000\n"  // wide: skipped
      "garbage\n"
      "0042:XY00000018242442427E424242420000\n");
  auto font = parseUnifontHex(in);
  ASSERT_TRUE(font);
  // Each row takes two digits, so row 4 is digits 8 and 9 of the bitmap, here "18".
  EXPECT_EQ(font->glyphs['A'][4], 0x18);
  EXPECT_EQ(font->glyphs['A'][9], 0x7E);
  EXPECT_EQ(font->glyphs[0xB6][4], 0x7F);  // half-width ka
  EXPECT_EQ(font->glyphs['B'][4], 0);      // the broken line left it empty
}

TEST(ScreenFont, NothingUsableGivesNoFont) {
  std::istringstream in("nothing here\n");
  EXPECT_FALSE(parseUnifontHex(in));
  // A named path has no fallback, so this holds even where Unifont is installed.
  EXPECT_FALSE(loadScreenFont("/nonexistent/unifont.hex"));
}

}  // namespace
}  // namespace dimoria::platform
