#include "platform/terminal/cell_text.h"

#include <unordered_map>

#include "platform/text/sjis.h"

namespace dimoria::platform {
namespace {

constexpr const char* kStandIn = "\xC2\xB7";  // U+00B7, a middle dot

bool isLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

const char* const kVerticalBars[8] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
const char* const kHorizontalBars[8] = {"▏", "▎", "▍", "▌", "▋", "▊", "▉", "█"};

const std::string& doubleByteText(std::uint16_t code) {
  static std::unordered_map<std::uint16_t, std::string> cache;
  auto it = cache.find(code);
  if (it != cache.end()) return it->second;
  std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  auto utf8 = cp932ToUtf8(bytes);
  std::string text = utf8 && !utf8->empty() ? *utf8 : std::string(kStandIn) + kStandIn;
  return cache.emplace(code, std::move(text)).first->second;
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

std::vector<Glyph> rowGlyphs(const Cell* row, int count) {
  std::vector<Glyph> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int x = 0; x < count; ++x) {
    std::uint8_t b = row[x].ch;
    std::uint8_t attr = row[x].attr;
    if (isLead(b) && x + 1 < count && isTrail(row[x + 1].ch)) {
      auto code = static_cast<std::uint16_t>(b << 8 | row[x + 1].ch);
      if (code >= 0xF040 && code <= 0xF04F) {
        const char* bar = kVerticalBars[(code - 0xF040) / 2];
        out.push_back({x, 1, attr, bar});
        out.push_back({x + 1, 1, attr, bar});
      } else if (code >= 0xF050 && code <= 0xF05F) {
        int pixels = code - 0xF050 + 1;
        out.push_back({x, 1, attr, kHorizontalBars[(pixels > 8 ? 8 : pixels) - 1]});
        out.push_back({x + 1, 1, attr, pixels > 8 ? kHorizontalBars[pixels - 9] : " "});
      } else if (code == 0xF060) {
        out.push_back({x, 1, attr, "░"});
        out.push_back({x + 1, 1, attr, "░"});
      } else {
        out.push_back({x, 2, attr, doubleByteText(code)});
      }
      ++x;
      continue;
    }
    out.push_back({x, 1, attr, singleByteText(b)});
  }
  return out;
}

}  // namespace dimoria::platform

#include "platform/terminal/palette.h"

namespace dimoria::platform {

std::string trueColourRow(const Cell* row, int count, int y) {
  std::string out = "\x1b[" + std::to_string(y + 1) + ";1H";
  int lastAttr = -1;
  bool reposition = false;
  for (const Glyph& g : rowGlyphs(row, count)) {
    if (reposition) out += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(g.column + 1) + "H";
    if (g.attr != lastAttr) {
      out += trueColourSgr(g.attr);
      lastAttr = g.attr;
    }
    out += g.utf8;
    reposition = g.cells == 2;
  }
  return out;
}

}  // namespace dimoria::platform
