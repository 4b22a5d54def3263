// Programs that follow an external clock. Armed programs take their show
// clock from timecode: nothing moves until the code locks (two values one
// frame apart, or a full-frame message); while locked the tick advances
// the clock and each value corrects it (never backwards by less than a
// frame); a value more than 1 s away from the clock re-establishes the
// program there (a locate); missing code is bridged for the freewheel time,
// then the clocks stop and the look holds until the code locks again.
// Runs in the foreground, like the cue runner it drives.
#pragma once

#include <cstdint>
#include <optional>

#include "control/cue_runner.h"
#include "platform/protocols/timecode.h"

namespace dimoria::control {

enum class FollowState {
  Stopped,    // no code, or not locked yet: armed clocks stand still
  Locked,     // following the code
  Freewheel,  // code missing, clocks run on the tick
};

struct FollowOptions {
  // nullopt: the rate the source says.
  std::optional<platform::TimecodeRate> rate;
  std::uint64_t freewheelMs = 1000;
  // Subtracted from the code before it becomes the programs' clock.
  platform::Timecode offset{};
};

// Re-establishes program p at program time `ms` (milliseconds) without
// firing anything: the look of the last scene line the run would have
// fired by then (its fade at the point it would have reached), the chase
// running then at its step, no outside-equipment line, and the next line
// to fire after `ms`. The clock is left running at `ms`.
void establishAt(CueRunner& runner, int p, std::uint64_t ms);

class TimecodeFollower {
 public:
  TimecodeFollower(CueRunner& runner, FollowOptions options) : runner_(runner), options_(options) {}

  // Arms program p at its top line with its clock stopped until the code
  // locks; release stops its cues (the levels stay).
  void arm(int p);
  void release(int p);
  bool armed(int p) const { return p >= 0 && p < engine::kPlayers && ((armed_ >> p) & 1u); }
  // Whether the scheduler steps program p: an armed program waits for the
  // first lock, so not even a line at its start time fires before it.
  bool runs(int p) const { return !armed(p) || everLocked_ & (1u << p); }

  // One timecode value that arrived at `nowMs` (monotonic milliseconds).
  void onTimecode(const platform::Timecode& tc, bool fullFrame, std::uint64_t nowMs);
  // The dropout watch, once per pass of the screen.
  void poll(std::uint64_t nowMs);

  FollowState state() const { return state_; }
  // The last value received, as the source gave it.
  std::optional<platform::Timecode> last() const { return last_; }
  // How many locates re-established the programs.
  int locates() const { return locates_; }

 private:
  void follow(int p, std::uint64_t ms);
  std::uint64_t programMs(const platform::Timecode& tc) const;

  CueRunner& runner_;
  FollowOptions options_;
  std::uint32_t armed_ = 0;
  std::uint32_t everLocked_ = 0;  // armed programs that have followed a lock
  FollowState state_ = FollowState::Stopped;
  bool locked_ = false;
  std::optional<platform::Timecode> last_;
  // The value before, for the lock; forgotten when the code drops out.
  std::optional<platform::Timecode> previous_;
  std::uint64_t lastArrival_ = 0;
  int locates_ = 0;
};

}  // namespace dimoria::control
