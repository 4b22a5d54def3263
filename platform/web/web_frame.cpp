/*
 * Writes a frame as JSON by appending to one string, in a single pass and without a JSON library.
 * webFrameJson sets the order of the keys and hands each part to a helper: screen rows become runs
 * of glyphs, level arrays become plain numbers, and text goes through the string escaper. The
 * helpers keep no state and only append, so commas are placed by whoever writes the surrounding
 * list.
 */
#include "platform/web/web_frame.h"

#include <cstdio>

#include "platform/terminal/cell_text.h"

namespace dimoria::platform {
namespace {

void appendJsonString(std::string& out, const std::string& text) {
  out += '"';
  // Unsigned on purpose: where char is signed, UTF-8 bytes would be negative and fall into the
  // control character branch.
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Backslash, u, four hex digits and the closing zero need 7 bytes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

template <std::size_t N>
void appendLevels(std::string& out, const std::array<std::uint8_t, N>& levels) {
  out += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i) out += ',';
    // to_string takes the byte as an integer, so 65 is written as 65 and not as the letter A.
    out += std::to_string(levels[i]);
  }
  out += ']';
}

// One row as runs of glyphs of one attribute: [column, cells, attr, text].
void appendRow(std::string& out, const Cell* row) {
  // Glyphs, not cells, are walked: a double-byte character is one glyph that covers two cells, so
  // `i` and `j` are not column numbers. The column comes from the glyph itself.
  const std::vector<Glyph> glyphs = rowGlyphs(row, kColumns);
  out += '[';
  bool first = true;
  std::size_t i = 0;
  while (i < glyphs.size()) {
    const Glyph& start = glyphs[i];
    std::string text;
    int cells = 0;
    std::size_t j = i;
    // Double-byte glyphs get a run of their own, so the page can give them
    // exactly two cells whatever its font does.
    if (start.cells == 2) {
      text = start.utf8;
      cells = 2;
      j = i + 1;
    } else {
      // The start glyph passes this test itself, so `j` moves at least one step and the outer loop
      // ends. That relies on glyphs being one or two cells wide.
      while (j < glyphs.size() && glyphs[j].attr == start.attr && glyphs[j].cells == 1) {
        text += glyphs[j].utf8;
        cells += 1;
        ++j;
      }
    }
    if (!first) out += ',';
    first = false;
    out += '[' + std::to_string(start.column) + ',' + std::to_string(cells) + ',' +
           std::to_string(start.attr) + ',';
    appendJsonString(out, text);
    out += ']';
    i = j;
  }
  out += ']';
}

}  // namespace

std::string webFrameJson(const WebFrame& frame, bool withScreen) {
  std::string out;
  // Room for a typical frame up front, so the many small appends seldom reallocate.
  out.reserve(16384);
  out += "{\"hold\":";
  out += frame.hold ? "true" : "false";
  if (withScreen) {
    out += ",\"screen\":[";
    for (int y = 0; y < kRows; ++y) {
      if (y) out += ',';
      // Cells lie row after row, so with 80 columns row 3 starts at cell 240.
      appendRow(out, frame.cells.data() + static_cast<std::size_t>(y) * kColumns);
    }
    out += "]";
  } else {
    // The key stays with a null value; the page's script tests it and then leaves the drawn rows
    // alone.
    out += ",\"screen\":null";
  }
  out += ",\"dmx\":";
  appendLevels(out, frame.dmx);
  out += ",\"control\":";
  appendLevels(out, frame.control);
  out += ",\"players\":[";
  for (int p = 0; p < kWebPlayers; ++p) {
    if (p) out += ',';
    const WebPlayer& player = frame.players[p];
    out += '[' + std::to_string(player.state) + ',' + std::to_string(player.tenths) + ',';
    // The cue is text and not a number, so it needs the escaping that the two values before it do
    // not.
    appendJsonString(out, player.cue);
    out += ']';
  }
  out += "],\"master\":" + std::to_string(frame.master) + "}";
  return out;
}

}  // namespace dimoria::platform
