#include "ui/keys.h"

#include <gtest/gtest.h>

namespace dimoria::ui {
namespace {

TEST(TranslateKey, SynonymsAndPlainKeys) {
  struct Case {
    std::uint16_t word;
    std::uint16_t key;
  } cases[] = {
      {0x1205, 0x4800}, {0x4800, 0x4800}, {0x48E0, 0x4800},  // ctrl+E, Up, grey Up
      {0x320D, 0x000D},                                      // ctrl+M is not Enter
      {0x1C0D, 0x1C0D}, {0xE00D, 0x1C0D},                    // Enter, keypad Enter
      {0x0E08, 0x0E08}, {0x2308, 0x0E08},                    // BS, ctrl+H
      {0x1F13, 0x4B00}, {0x2004, 0x4D00}, {0x2D18, 0x5000}, {0x1312, 0x4900},
      {0x2E03, 0x5100}, {0x51E0, 0x5100}, {0x47E0, 0x4700}, {0x4FE0, 0x4F00},
      {0x52E0, 0x5200}, {0x53E0, 0x5300}, {0x011B, 0x011B}, {0x0F09, 0x0F09},
      {0x0F00, 0x0000},                                      // Shift+Tab: nothing
      {0x1E01, 0x0001}, {0x2106, 0x0006}, {0x2146, 0x0046},  // ctrl+A, ctrl+F, 'F'
      {0x3B00, 0x3B00}, {0x4400, 0x4400}, {0x5400, 0x5400}, {0x6700, 0x6700},
      {0x7100, 0x7100},                                      // Alt+F10
      {0x6800, 0x0000}, {0x8500, 0x0000}, {0x2D00, 0x0000},  // Alt+F1, F11, Alt+X
      {0x0093, 0x0093},                                      // a lead byte typed
  };
  for (const Case& c : cases) EXPECT_EQ(translateKey(c.word), c.key) << std::hex << c.word;
}

TEST(TranslateKey, FunctionKeyHelpers) {
  EXPECT_EQ(fKey(1), 0x3B00);
  EXPECT_EQ(fKey(10), 0x4400);
  EXPECT_EQ(shiftFKey(1), 0x5400);
  EXPECT_EQ(shiftFKey(10), 0x5D00);
  EXPECT_EQ(ctrlFKey(1), 0x5E00);
  EXPECT_EQ(ctrlFKey(10), 0x6700);
}

}  // namespace
}  // namespace dimoria::ui
