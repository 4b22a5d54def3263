#include "platform/terminal/key_decoder.h"

#include <cstdlib>

#include "platform/text/sjis.h"

namespace dimoria::platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 24;

// BIOS scan codes of the letters A..Z.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl) to kMod bits.
std::uint8_t modsFromParam(int p) {
  if (p < 2) return 0;
  int bits = p - 1;
  std::uint8_t m = 0;
  if (bits & 1) m |= kModShift;
  if (bits & 2) m |= kModAlt;
  if (bits & 4) m |= kModCtrl;
  return m;
}

// Grey cursor block keys: scan code with 0xE0 in the low byte. Shift keeps
// the key (the shift flags tell it apart); Ctrl and Alt give no command key.
std::uint16_t cursorWord(std::uint8_t scan, std::uint8_t mods) {
  if (mods & (kModCtrl | kModAlt)) return 0;
  return static_cast<std::uint16_t>(scan << 8 | 0xE0);
}

std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::uint16_t functionKeyWord(int n, std::uint8_t mods) {
  if (n < 1 || n > 10) return 0;
  int base;
  switch (mods) {
    case 0: base = 0x3B; break;
    case kModShift: base = 0x54; break;
    case kModCtrl: base = 0x5E; break;
    case kModAlt: base = 0x68; break;
    default: return 0;
  }
  return static_cast<std::uint16_t>((base + n - 1) << 8);
}

void KeyDecoder::learn(std::string sequence, int n, std::uint8_t mods) {
  if (sequence.size() < 2 || static_cast<std::uint8_t>(sequence[0]) != kEsc) return;
  for (Learnt& l : learnt_) {
    if (l.sequence == sequence) {
      l.n = n;
      l.mods = mods;
      return;
    }
  }
  auto at = learnt_.begin();
  while (at != learnt_.end() && at->sequence.size() >= sequence.size()) ++at;
  learnt_.insert(at, {std::move(sequence), n, mods});
}

KeyDecoder::Match KeyDecoder::matchLearnt(std::size_t start, std::uint8_t extraMods) {
  const std::string_view held = std::string_view(held_).substr(start);
  bool partial = false;
  for (const Learnt& l : learnt_) {
    if (held.substr(0, l.sequence.size()) == l.sequence) {
      const auto mods = static_cast<std::uint8_t>(l.mods | extraMods);
      held_.erase(0, start + l.sequence.size());
      out_.push_back({functionKeyWord(l.n, mods), mods, false});
      return Match::Whole;
    }
    if (held.size() < l.sequence.size() &&
        std::string_view(l.sequence).substr(0, held.size()) == held) {
      partial = true;
    }
  }
  return partial ? Match::Partial : Match::None;
}

void KeyDecoder::feed(std::uint8_t byte, std::uint64_t atMs) {
  if (held_.empty()) heldSince_ = atMs;
  held_.push_back(static_cast<char>(byte));
  parseHeld();
}

void KeyDecoder::delayPassed() {
  // Nothing more is coming: every Esc still held is the Esc key.
  while (!held_.empty()) {
    std::string rest = held_;
    held_.clear();
    if (static_cast<std::uint8_t>(rest[0]) != kEsc) {
      out_.push_back({0, 0, true});  // an unfinished UTF-8 character
      return;
    }
    out_.push_back({0x011B, 0, false});
    for (std::size_t i = 1; i < rest.size(); ++i)
      feed(static_cast<std::uint8_t>(rest[i]), heldSince_);
  }
}

void KeyDecoder::clear() {
  held_.clear();
  out_.clear();
}

std::optional<KeyEvent> KeyDecoder::next() {
  if (out_.empty()) return std::nullopt;
  KeyEvent e = out_.front();
  out_.pop_front();
  return e;
}

void KeyDecoder::emitByte(std::uint8_t b, std::uint8_t mods) {
  KeyEvent e;
  e.modifiers = mods;
  if (b == 0x0D) {
    e.word = 0x1C0D;
  } else if (b == 0x09) {
    e.word = 0x0F09;
  } else if (b == 0x7F) {
    e.word = 0x0E08;  // the Backspace key of a terminal
  } else if (b == 0x00) {
    e.word = 0x0300;  // ctrl+@: no character
  } else if (b >= 0x01 && b <= 0x1A) {
    e.word = static_cast<std::uint16_t>(kLetterScan[b - 1] << 8 | b);
    e.modifiers |= kModCtrl;
  } else if (b >= 'a' && b <= 'z') {
    e.word = static_cast<std::uint16_t>(kLetterScan[b - 'a'] << 8 | b);
  } else if (b >= 'A' && b <= 'Z') {
    e.word = static_cast<std::uint16_t>(kLetterScan[b - 'A'] << 8 | b);
    e.modifiers |= kModShift;
  } else {
    e.word = b;
  }
  if (mods & kModAlt) {
    // Alt+character yields no character on the PC keyboard.
    e.word = static_cast<std::uint16_t>(e.word & 0xFF00);
  }
  out_.push_back(e);
}

void KeyDecoder::emitUtf8(const std::string& utf8) {
  auto converted = utf8ToCp932(utf8);
  if (!converted || converted->empty()) {
    out_.push_back({0, 0, true});
    return;
  }
  for (char c : *converted) out_.push_back({static_cast<std::uint8_t>(c), 0, false});
}

void KeyDecoder::parseHeld() {
  while (!held_.empty()) {
    auto b = static_cast<std::uint8_t>(held_[0]);
    if (b == kEsc) {
      if (!learnt_.empty()) {
        Match m = matchLearnt(0, 0);
        if (m == Match::None && held_.size() > 1 && static_cast<std::uint8_t>(held_[1]) == kEsc) {
          m = matchLearnt(1, kModAlt);
        }
        if (m == Match::Whole) continue;
        if (m == Match::Partial) return;  // wait for the rest or the delay
      }
      if (held_.size() == 1) return;  // wait: Esc alone or a sequence
      auto b1 = static_cast<std::uint8_t>(held_[1]);
      if (b1 == '[' || b1 == 'O') {
        if (!parseEscape(0, 0)) return;
        continue;
      }
      if (b1 == kEsc) {
        // Esc before a sequence is Alt on some terminals; Esc Esc is Esc twice.
        if (held_.size() == 2) return;
        auto b2 = static_cast<std::uint8_t>(held_[2]);
        if (b2 == '[' || b2 == 'O') {
          if (!parseEscape(1, kModAlt)) return;
          continue;
        }
        out_.push_back({0x011B, 0, false});
        held_.erase(0, 1);
        continue;
      }
      if (b1 >= 0x20 && b1 < 0x7F) {
        held_.erase(0, 2);
        emitByte(b1, kModAlt);
        continue;
      }
      // Esc followed by a control byte or text: two keys.
      out_.push_back({0x011B, 0, false});
      held_.erase(0, 1);
      continue;
    }
    if (b < 0x80) {
      held_.erase(0, 1);
      emitByte(b, 0);
      continue;
    }
    std::size_t len = utf8Length(b);
    if (len == 0) {
      held_.erase(0, 1);
      out_.push_back({0, 0, true});
      continue;
    }
    std::size_t have = 1;
    while (have < len && have < held_.size() &&
           (static_cast<std::uint8_t>(held_[have]) & 0xC0) == 0x80) {
      ++have;
    }
    if (have < len && have == held_.size()) return;  // wait for the rest
    if (have < len) {
      held_.erase(0, have);
      out_.push_back({0, 0, true});
      continue;
    }
    std::string ch = held_.substr(0, len);
    held_.erase(0, len);
    emitUtf8(ch);
  }
}

// Parses the sequence starting at held_[start] (Esc, then '[' or 'O').
// Returns false when it is not complete yet.
bool KeyDecoder::parseEscape(std::size_t start, std::uint8_t extraMods) {
  const std::size_t introducer = start + 1;
  const bool ss3 = held_[introducer] == 'O';
  std::size_t i = introducer + 1;
  // Linux console: Esc [ [ A..E are F1..F5.
  if (!ss3 && i < held_.size() && held_[i] == '[') {
    if (i + 1 >= held_.size()) return false;
    char f = held_[i + 1];
    held_.erase(0, i + 2);
    if (f >= 'A' && f <= 'E') {
      out_.push_back({functionKeyWord(f - 'A' + 1, extraMods), extraMods, false});
    }
    return true;
  }
  std::string params;
  while (i < held_.size()) {
    auto c = static_cast<std::uint8_t>(held_[i]);
    if (c >= 0x40 && c <= 0x7E) break;
    // rxvt ends its Shift keys with '$' after the number (Esc [ 2 $).
    if (c == '$' && !ss3 && !params.empty() &&
        params.find_first_not_of("0123456789") == std::string::npos)
      break;
    if (c < 0x20 || i - start > kLongestSequence) {
      // Not a sequence: drop what was read so far.
      held_.erase(0, i);
      return true;
    }
    params.push_back(static_cast<char>(c));
    ++i;
  }
  if (i >= held_.size()) return false;
  const char final = held_[i];
  held_.erase(0, i + 1);

  int p1 = 0;
  int p2 = 0;
  bool privateMarker =
      !params.empty() && (params[0] == '<' || params[0] == '?' || params[0] == '>');
  if (!privateMarker) {
    const char* s = params.c_str();
    char* end = nullptr;
    p1 = static_cast<int>(std::strtol(s, &end, 10));
    if (*end == ';') p2 = static_cast<int>(std::strtol(end + 1, &end, 10));
  }
  std::uint8_t mods = static_cast<std::uint8_t>(modsFromParam(p2) | extraMods);
  // SS3 with a digit modifier (Esc O 2 P) is an old xterm form.
  if (ss3 && p1 >= 2) mods = static_cast<std::uint8_t>(modsFromParam(p1) | extraMods);
  if (privateMarker) return true;  // mouse reports and replies: ignored

  // rxvt's modified keys: the final byte names the modifiers of a "~" key.
  char kind = final;
  if (final == '^' || final == '@' || final == '$') {
    mods = static_cast<std::uint8_t>(mods | (final == '^'   ? kModCtrl
                                             : final == '$' ? kModShift
                                                            : kModCtrl | kModShift));
    kind = '~';
  }
  // rxvt's Shift+arrows (Esc [ a) and Ctrl+arrows (Esc O a).
  if (final >= 'a' && final <= 'd' && params.empty()) {
    mods = static_cast<std::uint8_t>(mods | (ss3 ? kModCtrl : kModShift));
    kind = static_cast<char>(final - 'a' + 'A');
  }

  KeyEvent e;
  e.modifiers = mods;
  switch (kind) {
    case 'A': e.word = cursorWord(0x48, mods); break;
    case 'B': e.word = cursorWord(0x50, mods); break;
    case 'C': e.word = cursorWord(0x4D, mods); break;
    case 'D': e.word = cursorWord(0x4B, mods); break;
    case 'H': e.word = cursorWord(0x47, mods); break;
    case 'F': e.word = cursorWord(0x4F, mods); break;
    case 'P': e.word = functionKeyWord(1, mods); break;
    case 'Q': e.word = functionKeyWord(2, mods); break;
    case 'R': e.word = functionKeyWord(3, mods); break;
    case 'S': e.word = functionKeyWord(4, mods); break;
    case 'Z':
      e.word = 0x0F00;
      e.modifiers |= kModShift;
      break;                                     // Shift+Tab
    case 'M': e.word = ss3 ? 0xE00D : 0; break;  // keypad Enter
    case '~':
      switch (p1) {
        case 1:
        case 7: e.word = cursorWord(0x47, mods); break;
        case 2: e.word = cursorWord(0x52, mods); break;
        case 3: e.word = cursorWord(0x53, mods); break;
        case 4:
        case 8: e.word = cursorWord(0x4F, mods); break;
        case 5: e.word = cursorWord(0x49, mods); break;
        case 6: e.word = cursorWord(0x51, mods); break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: e.word = functionKeyWord(p1 - 10, mods); break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: e.word = functionKeyWord(p1 - 11, mods); break;
        default: e.word = 0; break;  // F11, F12 and the rest
      }
      break;
    default:
      if (ss3 && final >= 'p' && final <= 'y') {
        // Keypad digits in application mode.
        emitByte(static_cast<std::uint8_t>('0' + (final - 'p')), 0);
        return true;
      }
      e.word = 0;
      break;
  }
  out_.push_back(e);
  return true;
}

}  // namespace dimoria::platform
