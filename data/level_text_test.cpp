/*
 * Pins the rounding edges of the level texts: 1 still reads as zero and 2 as 01, 253 as 99 and 254
 * already as full.
 */
#include "data/level_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dimoria::data {
namespace {

TEST(LevelText, PercentagesRoundAndSaturate) {
  const struct {
    int level;
    const char* text;
  } cases[] = {{0, ".."}, {1, ".."}, {2, "01"}, {128, "50"}, {253, "99"}, {254, "FF"}, {255, "FF"}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(levelText(static_cast<std::uint8_t>(c.level))), c.text) << c.level;
  }
}

}  // namespace
}  // namespace dimoria::data
