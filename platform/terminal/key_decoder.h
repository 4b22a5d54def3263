// Turns the bytes an xterm-style terminal (xterm, tmux, screen, rxvt, the
// Linux console) sends into BIOS key words; the function keys of any other
// terminal are learnt from its terminfo description (terminfo_keys.h). Escape sequences for the function
// keys, the cursor block and their modifiers become the words the PC
// keyboard gives; control bytes become their ctrl+letter words; UTF-8 text
// becomes code page 932 bytes, one key per byte.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/terminal.h"

namespace dimoria::platform {

class KeyDecoder {
 public:
  // Teaches the sequence of function key n (1..12) with modifiers, as the
  // terminal's description gives it; it is recognised before the built-in
  // forms (Esc before it adds Alt). The longest sequence that matches wins.
  void learn(std::string sequence, int n, std::uint8_t mods);
  // `atMs` is when the reader took the byte from the terminal; it only
  // dates the start of what is held.
  void feed(std::uint8_t byte, std::uint64_t atMs = 0);
  // No byte followed within the Esc delay: what is held becomes keys (a
  // lone Esc is the Esc key).
  void delayPassed();
  // Bytes are held waiting for the rest of a sequence or character.
  bool pending() const { return !held_.empty(); }
  // When the first byte held arrived (the Esc of a sequence): the delay is
  // timed from it, not from the last byte read.
  std::uint64_t heldSinceMs() const { return heldSince_; }
  std::optional<KeyEvent> next();
  // Keys decoded and not read yet.
  std::size_t queued() const { return out_.size(); }
  // Forgets what is held and every key not read yet.
  void clear();

 private:
  enum class Match { None, Partial, Whole };
  // Compares the held bytes from `start` with the learnt sequences: Whole
  // emits the key, Partial means they may still become one.
  Match matchLearnt(std::size_t start, std::uint8_t extraMods);
  void parseHeld();
  bool parseEscape(std::size_t start, std::uint8_t extraMods);
  void emitByte(std::uint8_t byte, std::uint8_t mods);
  void emitUtf8(const std::string& utf8);

  struct Learnt {
    std::string sequence;
    int n;
    std::uint8_t mods;
  };
  std::vector<Learnt> learnt_;  // longest first
  std::string held_;
  std::uint64_t heldSince_ = 0;
  std::deque<KeyEvent> out_;
};

// The BIOS word for a function key n (1..10) with modifiers; 0 when the
// combination has no command key (F11, F12, several modifiers).
std::uint16_t functionKeyWord(int n, std::uint8_t mods);

}  // namespace dimoria::platform
