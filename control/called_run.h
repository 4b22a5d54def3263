// Called run: a program played by hand. Its clock stands still (see
// CueRunner::setCalled) and moves only with the operator's GO, BACK and GO
// to cue. A cue is what one GO fires: the next line and every line after it
// that is due at that line's start time, each with its own times, exactly
// as the timed run fires them when its clock reaches that time.
//
// All of this runs in the foreground, like the scheduler step.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "control/cue_runner.h"

namespace dimoria::control {

enum class CallResult {
  Fired,       // the cue fired (BACK: the earlier look is fading in)
  NotCalled,   // the program is in timed run
  AtEnd,       // GO: no line left to fire
  NoPrevious,  // BACK: no cue before the current one
  OutOfRange,  // GO to cue: no line of the run carries that cue
};

// GO: fires the next cue. A program without a run (never started, or
// stopped) starts at its top line and fires it.
CallResult goNext(CueRunner& runner, int p);

// GO to cue: fires the cue that starts at `line` (within the run's top and
// end lines); the clock jumps to that line's start time.
CallResult goToLine(CueRunner& runner, int p, int line);

// BACK: returns to the cue before the current one. The look the program
// has at that cue (lookAtCue) fades in over `backTicks` (0 = cut); no line
// is fired again, so outside equipment hears nothing. The next GO fires the
// cue that was current.
CallResult goBack(CueRunner& runner, int p, std::uint16_t backTicks);

// What a program shows once the lines from `topLine` to `line` have fired:
// its last scene line's scene slots (none: dark) and the chase running
// then (-1 none, else the chase line that started it).
struct CueLook {
  int slots[3] = {-1, -1, -1};
  int chaseLine = -1;
};
CueLook lookAtCue(const data::Show& show, const data::CueProgram& program, int topLine, int line);

// The cue (a group of lines one GO fires) that holds `line`, in a run from
// `topLine` to `endLine`: its first and last line and the clock it fires
// at. nullopt when `line` is not reached from the top line.
struct CueSpan {
  int first = -1;
  int last = -1;
  std::uint32_t time = 0;
};
std::optional<CueSpan> cueHolding(const data::CueProgram& program, int topLine, int endLine,
                                  int line);

// The line of program p that carries the typed cue number (in tenths),
// among the program's `lines` lines; -1 when none does.
int lineOfCueNumber(const data::Show& show, int p, long tenths, int lines);

// GO, BACK and GO to cue from outside (OSC): posted from any thread, carried
// out by the run screen's pass in the foreground. Calls are taken only
// while a run screen is open; others are dropped, so none fires late.
struct RemoteCall {
  enum Kind { Go, Back, GoTo } kind = Go;
  int program = 0;  // 0 to 15
  long cueTenths = 0;
};
class RemoteCalls {
 public:
  // False (and dropped) while no run screen takes calls.
  bool post(const RemoteCall& call);
  // The run screen opens and closes the door; closing drops what waits.
  void setTaking(bool taking);
  std::vector<RemoteCall> take();
  std::uint64_t dropped() const;
  // Wakes the screen's key wait after a post (set by the console).
  std::function<void()> wake;

 private:
  mutable std::mutex mutex_;
  bool taking_ = false;
  std::vector<RemoteCall> calls_;
  std::uint64_t dropped_ = 0;
};

// run.back_time in seconds as ticks (0 to 65535).
std::uint16_t backTicksOf(double seconds);

}  // namespace dimoria::control
