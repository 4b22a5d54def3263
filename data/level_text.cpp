/*
 * Looks up a level's text in a 256-entry table that the first call fills and later calls only
 * read.
 */
#include "data/level_text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace dimoria::data {
namespace {

using Texts = std::array<std::array<char, 3>, 256>;

Texts buildLevelTexts() {
  Texts texts{};
  for (int v = 0; v < 256; ++v) {
    // Adding 0.5 before the floor rounds to the nearest percent: 128 gives 50.2 and so 50, 254
    // gives 99.6 and so 100.
    const int p = static_cast<int>(std::floor(v / 255.0 * 100.0 + 0.5));
    auto& t = texts[static_cast<std::size_t>(v)];
    if (p == 0) {
      t = {'.', '.', '\0'};
    } else if (p >= 100) {
      t = {'F', 'F', '\0'};
    } else {
      t = {static_cast<char>('0' + p / 10), static_cast<char>('0' + p % 10), '\0'};
    }
  }
  return texts;
}

}  // namespace

const char* levelText(std::uint8_t level) {
  static const Texts texts = buildLevelTexts();
  return texts[level].data();
}

}  // namespace dimoria::data
