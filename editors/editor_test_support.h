// Helpers for the editors' screen tests: the screen as it was shown while
// the screen waited with a given number of keys left, scripted DMX input,
// and scene records read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"

namespace dimoria::editors {

// The 25 rows shown at the first moment the screen waited with exactly
// `keysLeft` keys still queued (empty when that never happened).
class ShownWhile {
 public:
  ShownWhile(control::ScreenHarness& h, std::size_t keysLeft) : h_(h), left_(keysLeft) {
    auto previous = h.terminal.onTimeAdvance;
    h.terminal.onTimeAdvance = [this, previous](std::uint64_t now) {
      if (previous) previous(now);
      if (rows_.empty() && h_.terminal.keysLeft() == left_) {
        for (int y = 1; y <= 25; ++y) rows_.push_back(h_.row(y));
      }
    };
  }
  bool taken() const { return !rows_.empty(); }
  bool shows(const char* utf8) const {
    const std::string wanted = platform::sjis(utf8);
    for (const std::string& r : rows_) {
      if (r.find(wanted) != std::string::npos) return true;
    }
    return false;
  }
  std::string text(int x, int y, int n) const {
    if (rows_.empty()) return {};
    return rows_[static_cast<std::size_t>(y - 1)].substr(static_cast<std::size_t>(x - 1),
                                                         static_cast<std::size_t>(n));
  }
  std::string row(int y) const { return rows_.empty() ? std::string() : rows_[static_cast<std::size_t>(y - 1)]; }

 private:
  control::ScreenHarness& h_;
  std::size_t left_;
  std::vector<std::string> rows_;
};

// Calls `at(nowMs)` whenever virtual time moves, before the engine ticks:
// a test feeds the board's DMX input from it.
inline void onEveryMoment(control::ScreenHarness& h, std::function<void(std::uint64_t)> at) {
  auto previous = h.terminal.onTimeAdvance;
  h.terminal.onTimeAdvance = [at, previous](std::uint64_t now) {
    at(now);
    if (previous) previous(now);
  };
}

inline data::Scene sceneIn(control::ScreenHarness& h, int slot) {
  data::Scene record{};
  h.show->store.getSceneRecord(slot, &record);
  return record;
}

}  // namespace dimoria::editors
