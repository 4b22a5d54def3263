// Test helper: every row the headless screen showed while virtual time
// moved, so texts that a later key clears again (error lines, messages,
// boxes) can still be checked.
#pragma once

#include <set>
#include <string>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"

namespace dimoria::disk {

class SeenRows {
 public:
  explicit SeenRows(control::ScreenHarness& h) : h_(h) {
    auto previous = h.terminal.onTimeAdvance;
    h.terminal.onTimeAdvance = [this, previous](std::uint64_t now) {
      if (previous) previous(now);
      for (int y = 1; y <= 25; ++y) rows_.insert(h_.row(y));
    };
  }
  bool saw(const char* utf8) const {
    const std::string& wanted = platform::sjis(utf8);
    for (const auto& r : rows_) {
      if (r.find(wanted) != std::string::npos) return true;
    }
    return false;
  }
  void clear() { rows_.clear(); }

 private:
  control::ScreenHarness& h_;
  std::set<std::string> rows_;
};

}  // namespace dimoria::disk
