/*
 * Turns the console's 16 text colours into what a terminal can show. paletteRgb is the common
 * base: it widens a table entry from 6 to 8 bits per channel. nearest256 and nearest16 measure
 * that RGB against each candidate entry and keep the closest, while trueColourSgr writes it out
 * unchanged. The functions keep no state, so they can be called in any order.
 */
#include "platform/terminal/palette.h"

#include <limits>

namespace dimoria::platform {
namespace {

// 6-bit DAC values: the standard VGA text colours with the console's own
// values for 0, 1, 2, 4, 6, 8, 9, 10, 11 and 15.
constexpr std::uint8_t kDac[16][3] = {{3, 0, 8},    {10, 0, 18},  {0, 36, 0},   {0, 42, 42},
                                      {56, 0, 0},   {42, 0, 42},  {0, 24, 20},  {42, 42, 42},
                                      {21, 20, 21}, {24, 22, 38}, {32, 60, 38}, {40, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 50}};

// The 16 ANSI colours as the Linux console shows them (the VGA values).
constexpr std::uint8_t kAnsi[16][3] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},   {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},  {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255}};

// Adding 31, half of 63, rounds to nearest: 18 gives 4621 / 63 = 73, where plain division would
// give 72. 63 still maps to exactly 255.
std::uint8_t scale6(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

// Squared distance; the root is not needed because results are only compared with each other.
long distance(Rgb a, int r, int g, int b) {
  long dr = a.r - r, dg = a.g - g, db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

// Needs n in 16..255, since a smaller n would index steps with a negative number. For example 227
// - 16 = 211 splits into cube digits 5, 5, 1, which is (255, 255, 95); 248 is grey 8 + 10 * 16 =
// 168.
Rgb xterm256(int n) {
  if (n >= 232) {
    auto v = static_cast<std::uint8_t>(8 + 10 * (n - 232));
    return {v, v, v};
  }
  static constexpr std::uint8_t steps[6] = {0, 95, 135, 175, 215, 255};
  int c = n - 16;
  return {steps[c / 36], steps[(c / 6) % 6], steps[c % 6]};
}

}  // namespace

Rgb paletteRgb(int index) {
  // The mask keeps the lookup inside the table: index 16 wraps to 0.
  const auto* d = kDac[index & 15];
  return {scale6(d[0]), scale6(d[1]), scale6(d[2])};
}

int nearest256(int index) {
  Rgb want = paletteRgb(index);
  int best = 16;
  long bestDistance = std::numeric_limits<long>::max();
  for (int n = 16; n < 256; ++n) {
    Rgb c = xterm256(n);
    long d = distance(want, c.r, c.g, c.b);
    // Strictly less, so the lowest number wins a tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  return best;
}

// The result is in ANSI order, which differs from the console's own: yellow is 14 there and 11
// here.
int nearest16(int index) {
  Rgb want = paletteRgb(index);
  int best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (int n = 0; n < 16; ++n) {
    long d = distance(want, kAnsi[n][0], kAnsi[n][1], kAnsi[n][2]);
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  return best;
}

std::string trueColourSgr(std::uint8_t attr) {
  Rgb fg = paletteRgb(attr & 15);
  // All four high bits select the background, so 0x9E is colour 14 on colour 9 and bit 7 means a
  // bright background, not blinking.
  Rgb bg = paletteRgb(attr >> 4);
  return "\x1b[38;2;" + std::to_string(fg.r) + ";" + std::to_string(fg.g) + ";" +
         std::to_string(fg.b) + ";48;2;" + std::to_string(bg.r) + ";" + std::to_string(bg.g) + ";" +
         std::to_string(bg.b) + "m";
}

}  // namespace dimoria::platform
