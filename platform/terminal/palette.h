// The console's 16 text colours as terminal colours: exact RGB on
// true-colour terminals, the nearest entry of the 256-colour cube on
// 256-colour terminals, the nearest of the 16 ANSI colours elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace dimoria::platform {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The RGB of text colour index 0..15 (the re-programmed VGA palette).
Rgb paletteRgb(int index);
// Nearest xterm colour 16..255 (cube and grey ramp).
int nearest256(int index);
// Nearest ANSI colour 0..15 (0-7 normal, 8-15 bright).
int nearest16(int index);

// SGR sequence that sets foreground and background of an attribute byte
// in 24-bit colour, e.g. "\x1b[38;2;255;255;202;48;2;40;0;73m".
std::string trueColourSgr(std::uint8_t attr);

}  // namespace dimoria::platform
