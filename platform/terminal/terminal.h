// The text screen and keyboard as the console sees them: an 80 x 25 cell
// buffer of code page 932 bytes with text-mode attributes, and keys as
// 16-bit BIOS words (scan code high, character low). Two implementations:
// NcursesTerminal (the product) and SimTerminal (headless, virtual time).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dimoria::platform {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // background high nibble, foreground low nibble
  bool operator==(const Cell&) const = default;
};

using Cells = std::array<Cell, kColumns * kRows>;

// Modifier bits of a key event.
inline constexpr std::uint8_t kModShift = 1;
inline constexpr std::uint8_t kModCtrl = 2;
inline constexpr std::uint8_t kModAlt = 4;

struct KeyEvent {
  std::uint16_t word = 0;      // BIOS word; 0 for a key that has none
  std::uint8_t modifiers = 0;  // kMod* bits held with the key
  bool unconvertible = false;  // typed text with no code page 932 form
  bool operator==(const KeyEvent&) const = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the cells (row 25 included).
  virtual void present(const Cells& cells) = 0;
  // The next key; waits at most timeoutMs (-1: until a key arrives).
  virtual std::optional<KeyEvent> readKey(int timeoutMs) = 0;
  // True when a key can be read at once; waits at most timeoutMs for one.
  // A wake() ends the wait early with false.
  virtual bool keyWaiting(int timeoutMs) = 0;
  // Ends the keyWaiting wait in progress, or else the next one, at once;
  // callable from any thread (the engine tick calls it when it changed what
  // a screen shows). readKey and sleepMs are not woken. A terminal that
  // keeps this default has waits that always last their timeout.
  virtual void wake() {}
  virtual void bell() = 0;
  // Monotonic milliseconds since an arbitrary start.
  virtual std::uint64_t nowMs() = 0;
  virtual void sleepMs(int ms) = 0;
  // False when nobody can answer at the keyboard (standard input is no terminal).
  virtual bool interactive() = 0;
  // Ends the program with the code, the terminal restored first; a code
  // page 932 message is then left on standard error.
  [[noreturn]] virtual void exitProgram(int code, const std::string& message = {}) = 0;
};

}  // namespace dimoria::platform
