// Turns the bytes an xterm-style terminal (xterm, tmux, screen, the Linux
// console) sends into BIOS key words. Escape sequences for the function
// keys, the cursor block and their modifiers become the words the PC
// keyboard gives; control bytes become their ctrl+letter words; UTF-8 text
// becomes code page 932 bytes, one key per byte.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/terminal/terminal.h"

namespace dimoria::platform {

class KeyDecoder {
 public:
  void feed(std::uint8_t byte);
  // No byte followed within the Esc delay: what is held becomes keys (a
  // lone Esc is the Esc key).
  void delayPassed();
  // Bytes are held waiting for the rest of a sequence or character.
  bool pending() const { return !held_.empty(); }
  std::optional<KeyEvent> next();

 private:
  void parseHeld();
  bool parseEscape(std::size_t start, std::uint8_t extraMods);
  void emitByte(std::uint8_t byte, std::uint8_t mods);
  void emitUtf8(const std::string& utf8);

  std::string held_;
  std::deque<KeyEvent> out_;
};

// The BIOS word for a function key n (1..10) with modifiers; 0 when the
// combination has no command key (F11, F12, several modifiers).
std::uint16_t functionKeyWord(int n, std::uint8_t mods);

}  // namespace dimoria::platform
