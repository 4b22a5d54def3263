// A headless terminal on virtual time: the cells last presented can be
// read back, keys come from a script, and time moves only while the
// program waits (for a key, a pause or a beep). A test that leaves the
// program waiting with no keys left gets SimKeysExhausted instead of a hang.
// A keyWaiting wait moves time on in steps that end on the multiples of
// kWakeStepMs (the engine tick), so a wake() from onTimeAdvance ends it
// there, as the tick ends a real wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/terminal/terminal.h"

namespace dimoria::platform {

struct SimKeysExhausted : std::runtime_error {
  SimKeysExhausted() : std::runtime_error("the key script is exhausted") {}
};

struct SimExit : std::runtime_error {
  SimExit(int c, std::string m)
      : std::runtime_error("program ended"), code(c), message(std::move(m)) {}
  int code;
  std::string message;
};

class SimTerminal : public Terminal {
 public:
  static constexpr std::uint64_t kWakeStepMs = 20;

  // Queues a key that becomes available delayMs after the previous one
  // (or after now, when the previous one is already due).
  void pushKey(std::uint16_t word, int delayMs = 0, std::uint8_t modifiers = 0);
  void pushKeys(std::initializer_list<std::uint16_t> words);
  void pushEvent(const KeyEvent& event, int delayMs = 0);
  void pushText(std::string_view bytes);  // one key per byte
  std::size_t keysLeft() const { return keys_.size(); }

  const Cells& shown() const { return shown_; }
  Cell cellAt(int x, int y) const {
    return shown_[static_cast<std::size_t>((y - 1) * kColumns + x - 1)];
  }
  // The bytes of row y from column x, n cells long (1-based).
  std::string textAt(int x, int y, int n) const;
  int presents() const { return presents_; }
  int bells() const { return bells_; }
  // keyWaiting waits that ended by a wake() and that ran to their timeout.
  int wokenWaits() const { return wokenWaits_; }
  int timedOutWaits() const { return timedOutWaits_; }

  void setInteractive(bool on) { interactive_ = on; }
  // Called with the new time whenever virtual time moves.
  std::function<void(std::uint64_t nowMs)> onTimeAdvance;
  // Idle virtual time after the script ran out before SimKeysExhausted.
  std::uint64_t idleLimitMs = 60 * 1000;

  void present(const Cells& cells) override;
  std::optional<KeyEvent> readKey(int timeoutMs) override;
  bool keyWaiting(int timeoutMs) override;
  void wake() override { woken_ = true; }
  void bell() override { ++bells_; }
  std::uint64_t nowMs() override { return now_; }
  void sleepMs(int ms) override;
  bool interactive() override { return interactive_; }
  [[noreturn]] void exitProgram(int code, const std::string& message = {}) override {
    throw SimExit(code, message);
  }

 private:
  struct Scripted {
    KeyEvent event;
    std::uint64_t due;
  };
  void advanceTo(std::uint64_t t);
  void idle(std::uint64_t ms);

  Cells shown_{};
  std::deque<Scripted> keys_;
  std::uint64_t now_ = 0;
  std::uint64_t lastDue_ = 0;
  std::uint64_t idleSince_ = 0;
  int presents_ = 0;
  int bells_ = 0;
  int wokenWaits_ = 0;
  int timedOutWaits_ = 0;
  bool interactive_ = true;
  std::atomic<bool> woken_{false};
};

}  // namespace dimoria::platform
