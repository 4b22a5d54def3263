/*
 * Fills the fade tables once and looks weights up in them. For every letter but O the two weights
 * of a fade add up to 255. O uses the early-rising shape for both scenes, so their sum can pass
 * 255 and the cross-fade arithmetic caps the level.
 */
#include "engine/curves.h"

#include <cmath>

namespace dimoria::engine {
namespace {

CurveTables fill() {
  CurveTables t{};
  constexpr double kPi = 3.141592653589793;
  for (int i = 0; i < 256; ++i) {
    const double d = static_cast<double>(i);
    t.slow[i] = static_cast<std::uint8_t>(
        255 - static_cast<int>(std::trunc(255.0 * std::log10((255 - i) / 255.0 * 9.0 + 1))));
    t.fast[i] = static_cast<std::uint8_t>(std::trunc(255.0 * std::log10(d / 255.0 * 9.0 + 1)));
    t.s[i] = static_cast<std::uint8_t>(std::trunc((1 - std::cos(d / 255.0 * kPi)) * 127.5));
  }
  return t;
}

int clampFraction(int r) { return r < 0 ? 0 : (r > 255 ? 255 : r); }

}  // namespace

const CurveTables& curves() {
  static const CurveTables tables = fill();
  return tables;
}

int fromWeight(char curve, int r) {
  const CurveTables& t = curves();
  r = clampFraction(r);
  switch (curve) {
    case 'N': return r;
    case 'A': return t.slow[r];
    case 'C': return t.fast[r];
    case 'S': return t.s[r];
    case 'O': return t.fast[r];
    default: return 0;
  }
}

int toWeight(char curve, int r) {
  const CurveTables& t = curves();
  r = clampFraction(r);
  switch (curve) {
    case 'N': return 255 - r;
    case 'A': return 255 - t.slow[r];
    case 'C': return 255 - t.fast[r];
    case 'S': return 255 - t.s[r];
    // This equals fast[255 - r]. At r = 128 the weights are 189 and 188, together 377.
    case 'O': return 255 - t.slow[r];
    default: return 255;
  }
}

}  // namespace dimoria::engine
