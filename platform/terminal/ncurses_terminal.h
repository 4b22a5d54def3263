// The product's terminal: ncursesw in raw mode on standard input and
// output. Keys are read as bytes and decoded by KeyDecoder (Esc is told
// apart from a sequence by what else is waiting and a short delay); cells are drawn through ncurses,
// or, on true-colour terminals, with 24-bit escape sequences written
// directly. The terminal is restored on every way out: destruction,
// exitProgram, std::exit (atexit), SIGTERM/SIGHUP/SIGINT/SIGQUIT (the next
// key wait or pause ends the program with 128 + signal) and crashes. Keys
// still pending when the terminal is restored or handed to another program
// are discarded.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace dimoria::platform {

enum class ColourMode { TrueColour, Cube256, Ansi16, Ansi8, Mono };

class NcursesTerminal : public Terminal {
 public:
  // nullptr with a message when there is no usable terminal.
  static std::unique_ptr<NcursesTerminal> open(std::string& error);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  ColourMode colourMode() const { return mode_; }

  void present(const Cells& cells) override;
  std::optional<KeyEvent> readKey(int timeoutMs) override;
  bool keyWaiting(int timeoutMs) override;
  void wake() override;
  void bell() override;
  std::uint64_t nowMs() override;
  void sleepMs(int ms) override;
  bool interactive() override;
  [[noreturn]] void exitProgram(int code, const std::string& message = {}) override;

  // Hands the terminal to another program (the external utility, the
  // floppy format) in the modes it was found in, and takes it back; the
  // cells are drawn again in full.
  void suspend();
  void resume();

  // Called instead of ending the program at once when a terminating signal
  // arrived; it must not return (the orderly shut-down hooks in here).
  // It is also what a watchdog thread calls when the main thread has not
  // ended 1.2 s after the signal (the console then ends within 2 s
  // whatever the main thread is doing).
  void setTerminationHandler(void (*handler)(int signal));

 private:
  NcursesTerminal() = default;
  // False when timeoutMs passed or, with `wakeable`, wake() was called.
  bool fill(int timeoutMs, bool wakeable);
  bool readPending();
  std::optional<KeyEvent> nextKey();
  void handleEvents();
  void draw(bool force);
  void drawCurses(bool force);
  void drawDirect(bool force);

  KeyDecoder decoder_;
  std::optional<KeyEvent> peeked_;
  Cells last_{};
  Cells drawn_{};
  // What drawCurses handed ncurses for each cell: the character (0 for
  // the right half of a wide one), its attributes and colour pair, and the
  // attribute the next glyph's colours are chosen after.
  struct Handed {
    wchar_t wc = 0;
    unsigned long attrs = 0;
    short pair = 0;
    int drawnAttr = -1;
    bool operator==(const Handed&) const = default;
  };
  std::array<Handed, kRows * kColumns> handed_{};
  bool haveCells_ = false;
  bool tooSmall_ = false;
  bool directValid_ = false;
  ColourMode mode_ = ColourMode::Mono;
  void (*onTerminate_)(int) = nullptr;
  int wakeFd_ = -1;  // an eventfd: readable after wake()
};

// Puts the terminal back as it was found and discards the keys not read;
// safe to call more than once.
void restoreTerminal();

}  // namespace dimoria::platform
