// Command keys: 16-bit words, BIOS scan code in the high byte and the
// character in the low byte, after translateKey has folded the synonyms
// (ctrl+E is Up, grey Up is Up, keypad Enter is Enter ...).
#pragma once

#include <cstdint>

namespace dimoria::ui {

inline constexpr std::uint16_t kKeyEsc = 0x011B;
inline constexpr std::uint16_t kKeyTab = 0x0F09;
inline constexpr std::uint16_t kKeyEnter = 0x1C0D;
inline constexpr std::uint16_t kKeyBackspace = 0x0E08;
inline constexpr std::uint16_t kKeyLeft = 0x4B00;
inline constexpr std::uint16_t kKeyRight = 0x4D00;
inline constexpr std::uint16_t kKeyUp = 0x4800;
inline constexpr std::uint16_t kKeyDown = 0x5000;
inline constexpr std::uint16_t kKeyPgUp = 0x4900;
inline constexpr std::uint16_t kKeyPgDn = 0x5100;
inline constexpr std::uint16_t kKeyHome = 0x4700;
inline constexpr std::uint16_t kKeyEnd = 0x4F00;
inline constexpr std::uint16_t kKeyInsert = 0x5200;
inline constexpr std::uint16_t kKeyDelete = 0x5300;
inline constexpr std::uint16_t kKeyAltF10 = 0x7100;
inline constexpr std::uint16_t kKeyCtrlA = 0x0001;  // line start
inline constexpr std::uint16_t kKeyCtrlF = 0x0006;  // line end
inline constexpr std::uint16_t kKeyCtrlY = 0x0019;  // delete a step
inline constexpr std::uint16_t kKeyCtrlN = 0x000E;  // search forward
inline constexpr std::uint16_t kKeyCtrlP = 0x0010;  // search backward
inline constexpr std::uint16_t kKeySpace = 0x0020;

// F1..F10 alone, with Shift and with Ctrl (n = 1..10).
constexpr std::uint16_t fKey(int n) { return static_cast<std::uint16_t>((0x3A + n) << 8); }
constexpr std::uint16_t shiftFKey(int n) { return static_cast<std::uint16_t>((0x53 + n) << 8); }
constexpr std::uint16_t ctrlFKey(int n) { return static_cast<std::uint16_t>((0x5D + n) << 8); }

// The command key of a BIOS key word; 0 when the key gives none.
std::uint16_t translateKey(std::uint16_t word);

}  // namespace dimoria::ui
