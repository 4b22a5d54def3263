// A terminal that keeps a copy of what it last showed and takes keys from
// a second source besides the keyboard: the web view reads the screen
// from here and sends its keys here, from its own threads. Everything else
// goes to the real terminal.
#pragma once

#include <cstdlib>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/terminal/terminal.h"

namespace dimoria::platform {

class MirroredTerminal final : public Terminal {
 public:
  explicit MirroredTerminal(Terminal& inner) : inner_(inner) {}

  // Thread-safe: a key that enters the key queue like a typed one. At most
  // 64 wait; further keys are refused (false).
  bool inject(const KeyEvent& key);
  // Thread-safe: the cells last shown and how often the screen changed.
  std::uint64_t snapshot(Cells& out) const;

  void present(const Cells& cells) override;
  std::optional<KeyEvent> readKey(int timeoutMs) override;
  bool keyWaiting(int timeoutMs) override;
  void wake() override { inner_.wake(); }
  void bell() override { inner_.bell(); }
  std::uint64_t nowMs() override { return inner_.nowMs(); }
  void sleepMs(int ms) override { inner_.sleepMs(ms); }
  bool interactive() override { return inner_.interactive(); }
  [[noreturn]] void exitProgram(int code, const std::string& message = {}) override {
    inner_.exitProgram(code, message);
    std::abort();  // not reached: the inner terminal ends the program
  }

 private:
  bool injectedWaiting();

  Terminal& inner_;
  mutable std::mutex mutex_;
  Cells shown_{};
  std::uint64_t version_ = 0;
  std::deque<KeyEvent> injected_;
};

}  // namespace dimoria::platform
