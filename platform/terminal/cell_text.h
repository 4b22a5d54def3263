// What the terminal shows for a row of cells: code page 932 converted to
// UTF-8, double-byte characters two columns wide, the console's own glyphs
// (level bars, background tile, frame pieces) mapped to Unicode shapes and
// every other control byte drawn as a visible stand-in. A double-byte
// character whose Unicode form is one column wide (rules, frame pieces,
// arrows, Greek letters) fills its two cells as two one-column glyphs, each
// in its own cell's colours, as the bars and the tile do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal.h"

namespace dimoria::platform {

struct Glyph {
  int column = 0;  // 0-based first cell
  int cells = 1;   // 1, or 2 for a double-byte character
  std::uint8_t attr = 0;
  std::string utf8;
  bool operator==(const Glyph&) const = default;
};

std::vector<Glyph> rowGlyphs(const Cell* row, int count);

// The first cell (0-based) of the glyph rowGlyphs makes that covers cell
// x: the glyphs of the row from there on are rowGlyphs(row + that, ...).
int glyphStart(const Cell* row, int count, int x);

// The glyph of one single-byte cell.
std::string singleByteText(std::uint8_t b);

}  // namespace dimoria::platform

namespace dimoria::platform {

// The bytes a true-colour terminal is sent for one row (0-based y): the
// cursor put at the row start, and for each glyph its 24-bit colours (when
// they change) and its text; after a double-byte glyph the cursor is put
// explicitly, so a terminal that draws it one column wide stays aligned.
// With `from` and `to` (0-based cells, to included) only the glyphs that
// cover those cells are sent, the cursor put at the first of them.
std::string trueColourRow(const Cell* row, int count, int y, int from = 0, int to = -1);

// The attribute a glyph is drawn with after one drawn with `previous` (-1:
// none): a blank whose background matches keeps the previous attribute,
// since only a blank's background shows, so a row of values between
// spaces needs no colour change at each space.
int drawnAttr(const Glyph& g, int previous);

}  // namespace dimoria::platform
