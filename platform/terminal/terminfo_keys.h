// The function-key sequences of a terminal, from its terminfo description
// (kf1 to kf63), as function key numbers with modifiers for KeyDecoder.
//
// Descriptions number the keys in one of two ways. Most (xterm, tmux,
// screen, VTE, kitty) give twelve keys per modifier: kf13-24 Shift,
// kf25-36 Ctrl, kf37-48 Ctrl+Shift, kf49-60 Alt, kf61-63 Alt+Shift. The
// Linux console and rxvt count on from F10: Shift+F1-F10 are kf11-20 (so
// F11 and F12 arrive as Shift+F1 and Shift+F2 there), and rxvt goes on with
// Shift+F11-F12 as kf21-22, Ctrl+F1-F10 as kf23-32 and Ctrl+Shift as
// kf33-44.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dimoria::platform {

struct FunctionKey {
  int n = 0;  // 1..12; 0: kfN names no key we know
  std::uint8_t mods = 0;
  bool operator==(const FunctionKey&) const = default;
};

struct TerminfoKey {
  std::string sequence;
  FunctionKey key;
};

// True for the descriptions that count on from F10 (TERM linux*, rxvt*, Eterm*).
bool countsOnFromF10(std::string_view term);

// The key that capability kf`capability` stands for.
FunctionKey functionKeyOfCapability(int capability, bool onFromF10);

// The keys of the terminfo entry ncurses has set up now (after newterm).
std::vector<TerminfoKey> currentTerminfoKeys(std::string_view term);

// The keys of the entry for `term`, read without touching the terminal;
// empty when terminfo does not know it.
std::vector<TerminfoKey> terminfoKeys(const std::string& term);

}  // namespace dimoria::platform
