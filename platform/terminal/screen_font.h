// The 8 x 16 screen font of the single-byte characters (ASCII and
// half-width katakana), taken from GNU Unifont's .hex file. Read once at
// start-up; the large title letters are drawn from it.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace dimoria::platform {

struct ScreenFont {
  // Row r of the pattern of byte c: most significant bit = leftmost pixel.
  std::array<std::array<std::uint8_t, 16>, 256> glyphs{};
};

// Parses Unifont .hex lines ("0041:0000000018242442427E424242420000");
// 8-pixel-wide glyphs of U+0020..U+007E and U+FF61..U+FF9F are kept.
// nullopt when no usable glyph was found.
std::optional<ScreenFont> parseUnifontHex(std::istream& in);

// Reads the font from `path`, or when empty from the places the Debian
// package installs it. nullopt when there is none.
std::optional<ScreenFont> loadScreenFont(const std::string& path = "");

}  // namespace dimoria::platform
