#include "platform/terminal/cell_text.h"

#include <locale.h>
#include <wchar.h>

#include <unordered_map>

#include "platform/text/sjis.h"

namespace dimoria::platform {
namespace {

constexpr const char* kStandIn = "\xC2\xB7";  // U+00B7, a middle dot

constexpr std::uint8_t kTileTrail = 0x60;   // second byte of the desktop tile F060
constexpr std::uint8_t kShadowAttr = 0x01;  // a window's shadow: blue on black

bool isLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

const char* const kVerticalBars[8] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
const char* const kHorizontalBars[8] = {"▏", "▎", "▍", "▌", "▋", "▊", "▉", "█"};

// The code point of one UTF-8 character; 0 when it is not one.
char32_t codePoint(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const auto b0 = static_cast<std::uint8_t>(utf8[0]);
  const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  if (utf8.size() != n) return 0;
  if (n == 1) return b0;
  char32_t cp = b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (static_cast<std::uint8_t>(utf8[i]) & 0x3F);
  return cp;
}

// Columns a terminal gives the character, by the C library's UTF-8 tables
// (the ones ncurses lays the row out with); 2 when they cannot be had.
int terminalColumns(char32_t cp) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr) || cp == 0) return 2;
  const locale_t previous = uselocale(utf8);
  const int columns = wcwidth(static_cast<wchar_t>(cp));
  uselocale(previous);
  return columns;
}

// What fills the second cell of a character that is one column wide on the
// terminal: a box-drawing piece continues its right arm, a left arrow gets
// its shaft, anything else a blank. A right arrow keeps its head on the right.
struct NarrowPair {
  std::string left;
  std::string right;
};
NarrowPair narrowPair(char32_t cp, const std::string& glyph) {
  switch (cp) {
    case 0x2500:
    case 0x250C:
    case 0x2514:
    case 0x251C:
    case 0x252C:
    case 0x2534:
    case 0x253C:
    case 0x2520:
    case 0x2530:
    case 0x2538:
    case 0x2542: return {glyph, "─"};
    case 0x2501:
    case 0x250F:
    case 0x2517:
    case 0x2523:
    case 0x2533:
    case 0x253B:
    case 0x254B:
    case 0x252F:
    case 0x2537:
    case 0x253F:
    case 0x251D: return {glyph, "━"};
    case 0x2015:  // the horizontal bar of a rule
      return {glyph, glyph};
    case 0x2190: return {glyph, "─"};
    case 0x2192: return {"─", glyph};
    default: return {glyph, " "};
  }
}

struct DoubleByte {
  std::string text;   // a character two columns wide on the terminal, or
  NarrowPair narrow;  // (text empty) the two cells of a narrow one
};

const DoubleByte& doubleByte(std::uint16_t code) {
  static std::unordered_map<std::uint16_t, DoubleByte> cache;
  auto it = cache.find(code);
  if (it != cache.end()) return it->second;
  std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  auto utf8 = cp932ToUtf8(bytes);
  DoubleByte d;
  if (!utf8 || utf8->empty()) {
    d.narrow = {kStandIn, kStandIn};
  } else {
    const char32_t cp = codePoint(*utf8);
    if (terminalColumns(cp) == 1) {
      d.narrow = narrowPair(cp, *utf8);
    } else {
      d.text = *utf8;
    }
  }
  return cache.emplace(code, std::move(d)).first->second;
}

}  // namespace

std::string singleByteText(std::uint8_t b) {
  if (b >= 0x20 && b <= 0x7E) return std::string(1, static_cast<char>(b));
  switch (b) {
    case 0x00: return " ";
    case 0x03: return "└";
    case 0x04: return "┘";
    case 0x05: return "│";
    case 0x06: return "─";
    case 0x11: return "→";
    case 0x13: return "┬";
    case 0x14: return "█";
    case 0x18: return "┴";
    case 0x1C: return "←";
    case 0x1D: return "│";
    case 0x7F: return "┼";
    default: break;
  }
  if (b >= 0xA1 && b <= 0xDF) {
    // Half-width katakana U+FF61..U+FF9F.
    unsigned cp = 0xFF61 + (b - 0xA1);
    std::string s;
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    return s;
  }
  return kStandIn;
}

int glyphStart(const Cell* row, int count, int x) {
  int at = 0;
  for (;;) {
    const bool pair = isLead(row[at].ch) && at + 1 < count && isTrail(row[at + 1].ch);
    const int next = at + (pair ? 2 : 1);
    if (next > x || next >= count) return at;
    at = next;
  }
}

std::vector<Glyph> rowGlyphs(const Cell* row, int count) {
  std::vector<Glyph> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int x = 0; x < count; ++x) {
    std::uint8_t b = row[x].ch;
    std::uint8_t attr = row[x].attr;
    if (isLead(b) && x + 1 < count && isTrail(row[x + 1].ch)) {
      auto code = static_cast<std::uint16_t>(b << 8 | row[x + 1].ch);
      // Characters drawn as two one-column halves keep each cell's own
      // colours: a shadow over the desktop covers exactly its cells.
      const std::uint8_t attr2 = row[x + 1].attr;
      if (code >= 0xF040 && code <= 0xF04F) {
        const char* bar = kVerticalBars[(code - 0xF040) / 2];
        out.push_back({x, 1, attr, bar});
        out.push_back({x + 1, 1, attr2, bar});
      } else if (code >= 0xF050 && code <= 0xF05F) {
        int pixels = code - 0xF050 + 1;
        out.push_back({x, 1, attr, kHorizontalBars[(pixels > 8 ? 8 : pixels) - 1]});
        out.push_back({x + 1, 1, attr2, pixels > 8 ? kHorizontalBars[pixels - 9] : " "});
      } else if (code == 0xF060) {
        out.push_back({x, 1, attr, "░"});
        out.push_back({x + 1, 1, attr2, "░"});
      } else if (const DoubleByte& d = doubleByte(code); d.text.empty()) {
        out.push_back({x, 1, attr, d.narrow.left});
        out.push_back({x + 1, 1, attr2, d.narrow.right});
      } else {
        out.push_back({x, 2, attr, d.text});
      }
      ++x;
      continue;
    }
    if (b == kTileTrail && attr == kShadowAttr) {
      // The second half of a desktop tile whose first half a window's frame
      // covered, left under the window's shadow: still a piece of the
      // desktop, not the character 0x60.
      out.push_back({x, 1, attr, "░"});
      continue;
    }
    out.push_back({x, 1, attr, singleByteText(b)});
  }
  return out;
}

}  // namespace dimoria::platform

#include "platform/terminal/palette.h"

namespace dimoria::platform {

int drawnAttr(const Glyph& g, int previous) {
  if (previous >= 0 && g.cells == 1 && g.utf8 == " " && ((g.attr ^ previous) & 0xF0) == 0)
    return previous;
  return g.attr;
}

std::string trueColourRow(const Cell* row, int count, int y, int from, int to) {
  if (to < 0 || to >= count) to = count - 1;
  std::string out;
  int lastAttr = -1;
  bool reposition = true;
  for (const Glyph& g : rowGlyphs(row, count)) {
    if (g.column + g.cells - 1 < from || g.column > to) continue;
    if (reposition)
      out += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(g.column + 1) + "H";
    const int attr = drawnAttr(g, lastAttr);
    if (attr != lastAttr) {
      out += trueColourSgr(static_cast<std::uint8_t>(attr));
      lastAttr = attr;
    }
    out += g.utf8;
    reposition = g.cells == 2;
  }
  return out;
}

}  // namespace dimoria::platform
