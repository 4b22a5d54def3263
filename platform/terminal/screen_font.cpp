/*
 * Builds a byte-indexed glyph table from Unifont text. loadScreenFont picks the stream and
 * parseUnifontHex reads it line by line, with hexValue decoding digits and singleByteOf turning
 * the code point into the table index. A line that fails a check is skipped without ending the
 * parse, so the result is empty only when no line passes.
 */
#include "platform/terminal/screen_font.h"

#include <fstream>

namespace dimoria::platform {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The code page 932 byte of a code point, or -1.
int singleByteOf(unsigned cp) {
  if (cp >= 0x20 && cp <= 0x7E) return static_cast<int>(cp);
  // The katakana block maps by offset: U+FF76 is 0x15 past U+FF61 and becomes 0xB6.
  if (cp >= 0xFF61 && cp <= 0xFF9F) return static_cast<int>(0xA1 + (cp - 0xFF61));
  return -1;
}

}  // namespace

std::optional<ScreenFont> parseUnifontHex(std::istream& in) {
  ScreenFont font;
  bool any = false;
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    // At most six digits, enough for U+10FFFF, so cp cannot overflow.
    if (colon == std::string::npos || colon == 0 || colon > 6) continue;
    unsigned cp = 0;
    bool ok = true;
    for (std::size_t i = 0; i < colon; ++i) {
      int v = hexValue(line[i]);
      if (v < 0) ok = false;
      cp = cp * 16 + static_cast<unsigned>(v < 0 ? 0 : v);
    }
    std::string bits = line.substr(colon + 1);
    while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
    // 16 rows of two hex digits make 32; a 16-pixel-wide glyph has 64.
    if (!ok || bits.size() != 32) continue;  // only 8 x 16 glyphs
    int byte = singleByteOf(cp);
    if (byte < 0) continue;
    std::array<std::uint8_t, 16> rows{};
    for (int r = 0; r < 16 && ok; ++r) {
      int hi = hexValue(bits[static_cast<std::size_t>(2 * r)]);
      int lo = hexValue(bits[static_cast<std::size_t>(2 * r + 1)]);
      if (hi < 0 || lo < 0) ok = false;
      rows[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    // rows may hold a meaningless value after a bad digit, so it is dropped here before it reaches
    // the font.
    if (!ok) continue;
    // A later line for the same character replaces an earlier one.
    font.glyphs[static_cast<std::size_t>(byte)] = rows;
    any = true;
  }
  if (!any) return std::nullopt;
  return font;
}

std::optional<ScreenFont> loadScreenFont(const std::string& path) {
  static const char* const kPlaces[] = {
      "/usr/share/unifont/unifont.hex",
      "/usr/share/fonts/unifont/unifont.hex",
      "/usr/local/share/unifont/unifont.hex",
  };
  if (!path.empty()) {
    std::ifstream in(path);
    // A named file that cannot be opened is final; the installed places are not tried instead.
    if (!in) return std::nullopt;
    return parseUnifontHex(in);
  }
  for (const char* place : kPlaces) {
    std::ifstream in(place);
    if (!in) continue;
    // A file that opens but yields no glyph does not end the search.
    if (auto font = parseUnifontHex(in)) return font;
  }
  return std::nullopt;
}

}  // namespace dimoria::platform
