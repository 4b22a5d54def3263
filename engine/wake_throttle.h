// Paces the screen's wake-ups by the engine tick. While what a screen shows
// changes on every tick (a fade, a running clock), waking it on each one
// costs the console a thread wake-up and a redraw 50 times a second for
// changes nobody can follow; the throttle lets at most one wake-up through
// every `period` ticks. A change it holds back is let through at the first
// tick that may have one, changed or not, so the last change of a fade
// reaches the screen at most period - 1 ticks late, and a change after a
// quiet spell goes through at once. An urgent change (one the screen's
// pass acts on, such as a cue coming due) is never held back. Tick numbers
// count up by one a tick; one that goes backwards counts as a long quiet
// spell.
#pragma once

#include <cstdint>

namespace dimoria::engine {

class WakeThrottle {
 public:
  explicit WakeThrottle(std::uint32_t period = 2) : period_(period) {}

  // Tick `tick` ran and did or did not change what is shown; true when the
  // screen is to be woken now.
  bool due(std::uint64_t tick, bool changed, bool urgent = false) {
    pending_ = pending_ || changed || urgent;
    if (!pending_) return false;
    if (!urgent && woken_ && tick >= last_ && tick - last_ < period_) return false;
    pending_ = false;
    woken_ = true;
    last_ = tick;
    return true;
  }
  // A change is held back: the next tick lets it through, so a tick that
  // would otherwise be skipped must still run.
  bool pending() const { return pending_; }

 private:
  std::uint32_t period_;
  bool pending_ = false;
  bool woken_ = false;
  std::uint64_t last_ = 0;
};

}  // namespace dimoria::engine
