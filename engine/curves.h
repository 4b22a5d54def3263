// Fade curves: three 256-entry tables computed once, the two weight
// functions over them and the per-channel cross-fade arithmetic. Everything
// after the table fill is integer work.
#pragma once

#include <cstdint>

namespace dimoria::engine {

struct CurveTables {
  std::uint8_t slow[256];  // convex: rises late
  std::uint8_t fast[256];  // concave: rises early
  std::uint8_t s[256];     // symmetric about the middle
};

// The tables, filled on first use; start-up calls it once so that the tick
// never fills them.
const CurveTables& curves();

// Weights of a fade with remaining fraction r (255 at the start, 0 at the
// end). An unknown curve letter cuts: 0 and 255.
int fromWeight(char curve, int r);
int toWeight(char curve, int r);

// r of a fade with `total` ticks of which `remaining` are left; 0 for a
// fade of no time. A remaining count above the total gives 255.
inline int remainingFraction(std::uint16_t total, std::uint16_t remaining) {
  if (total == 0) return 0;
  const std::uint32_t r = (std::uint32_t{remaining} * 255u) / total;
  return r > 255u ? 255 : static_cast<int>(r);
}

// One channel of a cross-fade: rounds upward, capped at 255.
inline std::uint8_t crossLevel(int fw, int tw, std::uint8_t a, std::uint8_t b) {
  const std::int32_t v = (fw * std::int32_t{a} + tw * std::int32_t{b} + 255) >> 8;
  return static_cast<std::uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

}  // namespace dimoria::engine
