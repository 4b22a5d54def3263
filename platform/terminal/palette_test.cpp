#include "platform/terminal/palette.h"

#include <gtest/gtest.h>

namespace dimoria::platform {
namespace {

TEST(Palette, ReprogrammedColoursAreScaledFromSixBits) {
  EXPECT_EQ(paletteRgb(1), (Rgb{40, 0, 73}));
  EXPECT_EQ(paletteRgb(15), (Rgb{255, 255, 202}));
  EXPECT_EQ(paletteRgb(14), (Rgb{255, 255, 85}));  // standard VGA yellow
  EXPECT_EQ(paletteRgb(7), (Rgb{170, 170, 170}));
}

TEST(Palette, NearestColours) {
  // Yellow text and light red stay recognisable on the simpler terminals.
  EXPECT_EQ(nearest16(14), 11);
  EXPECT_EQ(nearest16(12), 9);
  EXPECT_EQ(nearest16(7), 7);
  EXPECT_EQ(nearest256(14), 227);  // (255,255,95)
  EXPECT_EQ(nearest256(7), 248);   // grey 168
  for (int i = 0; i < 16; ++i) {
    EXPECT_GE(nearest256(i), 16);
    EXPECT_LT(nearest16(i), 16);
  }
}

TEST(Palette, TrueColourSequenceOfOneAttribute) {
  // Yellow (14) on light blue (9).
  EXPECT_EQ(trueColourSgr(0x9E), "\x1b[38;2;255;255;85;48;2;97;89;154m");
}

}  // namespace
}  // namespace dimoria::platform
