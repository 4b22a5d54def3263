// For the settings tests: notes what the headless screen showed while a
// screen ran, at every step of virtual time, so a message that is gone by
// the time the screen returns can still be checked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"

namespace dimoria::settings::testing {

class ScreenWatch {
 public:
  explicit ScreenWatch(control::ScreenHarness& h) : h_(h) {
    auto previous = h.terminal.onTimeAdvance;
    h.terminal.onTimeAdvance = [this, previous](std::uint64_t now) {
      if (previous) previous(now);
      for (Watched& w : watched_) {
        if (!w.seen && shownNow(w.text)) w.seen = true;
      }
      if (onStep) onStep();
    };
  }

  // Starts looking for a text (UTF-8); seen() tells whether it appeared.
  void watch(const char* utf8) { watched_.push_back({platform::sjis(utf8), false}); }
  bool seen(const char* utf8) const {
    for (const Watched& w : watched_) {
      if (w.text == platform::sjis(utf8)) return w.seen;
    }
    return false;
  }

  // Called at every step of virtual time, after the engine ticks.
  std::function<void()> onStep;

 private:
  struct Watched {
    std::string text;
    bool seen;
  };
  bool shownNow(const std::string& text) const {
    for (int y = 1; y <= 25; ++y) {
      if (h_.terminal.textAt(1, y, 80).find(text) != std::string::npos) return true;
    }
    return false;
  }

  control::ScreenHarness& h_;
  std::vector<Watched> watched_;
};

}  // namespace dimoria::settings::testing
