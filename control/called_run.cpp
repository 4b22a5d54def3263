/*
 * Plays a program by hand by setting a stopped clock and letting the runner fire what is due.
 * goNext() and goToLine() view the player, start a run if there is none, load the program, check
 * the line and end in fireFrom(). goBack() instead works out the earlier look from the table,
 * fades to it and sets the player's position itself. Player fields are shared with the engine, so
 * they are read and written under the show's gate. RemoteCalls has its own mutex, as its posts
 * come from other threads.
 */
#include "control/called_run.h"

#include <algorithm>
#include <cmath>

#include "control/timer_lines.h"

namespace dimoria::control {

namespace {

bool validLine(int line) { return line >= 0 && line < data::kProgramLines; }

std::uint32_t startOf(const data::CueProgram& program, int line) {
  return static_cast<std::uint32_t>(program.lines[line].startTime);
}

// The line after `line` in a run ending at `endLine`, as the scheduler
// steps (CueRunner::lineAfter): -1 at the end line or before an empty line.
int nextOf(const data::CueProgram& program, int line, int endLine) {
  if (line >= endLine || line < -1 || line + 1 >= data::kProgramLines) return -1;
  return program.lines[line + 1].type != data::CueEmpty ? line + 1 : -1;
}

bool firable(const data::CueProgram& program, int line) {
  return validLine(line) && program.lines[line].type != data::CueEmpty;
}

struct RunView {
  int topLine, endLine, currentLine, nextLine;
  std::uint32_t clock;
};

// Copies the fields under one hold so they belong together. The copy does not follow the player;
// read it again after anything that moves the run.
RunView viewOf(CueRunner& runner, int p) {
  engine::Engine& engine = runner.engine();
  platform::GateReadHold gate(engine.show.gate);
  const engine::Player& player = engine.players[p];
  return {player.topLine, player.endLine, player.currentLine, player.nextLine, player.baseTime};
}

// Overwrites the first half of the shared cue buffer, then returns a copy that later loads cannot
// change.
data::CueProgram loadedProgram(CueRunner& runner, int p) {
  data::Show& show = runner.engine().show;
  show.store.loadProgram(p, 0);
  return show.cueBuffer.halves[0];
}

// The clock stands at `time` with `next` as the line to fire next.
void standAt(CueRunner& runner, int p, int next, std::uint32_t time) {
  engine::Engine& engine = runner.engine();
  platform::GateHold gate(engine.show.gate);
  engine::Player& player = engine.players[p];
  engine::stopClock(player);
  player.tickCount = 0;
  player.paused = 0;
  player.baseTime = time;
  player.showTime = time;
  player.nextLine = static_cast<std::int16_t>(next);
}

// A program without a run starts at its top line (its clock held).
RunView startedRun(CueRunner& runner, int p) {
  RunView run = viewOf(runner, p);
  // Both must be -1. After the last cue nextLine is -1 but currentLine is not, so a further GO
  // reports AtEnd instead of starting over.
  if (run.currentLine == -1 && run.nextLine == -1) {
    runner.startRun(p);
    run = viewOf(runner, p);
  }
  return run;
}

// The clock has to stand at `time` before the call. Lines after `line` that are due by then fire
// in the same call.
CallResult fireFrom(CueRunner& runner, int p, int line, std::uint32_t time) {
  standAt(runner, p, line, time);
  runner.fireDueLines(p, time);
  return CallResult::Fired;
}

}  // namespace

CallResult goNext(CueRunner& runner, int p) {
  if (!runner.called(p)) return CallResult::NotCalled;
  const RunView run = startedRun(runner, p);
  const data::CueProgram program = loadedProgram(runner, p);
  if (!firable(program, run.nextLine)) return CallResult::AtEnd;
  // The clock never goes back on a GO: a line timed before its predecessor
  // fires at the predecessor's time, as in the timed run.
  return fireFrom(runner, p, run.nextLine, std::max(run.clock, startOf(program, run.nextLine)));
}

CallResult goToLine(CueRunner& runner, int p, int line) {
  if (!runner.called(p)) return CallResult::NotCalled;
  const RunView run = startedRun(runner, p);
  const data::CueProgram program = loadedProgram(runner, p);
  if (line < run.topLine || line > run.endLine || !firable(program, line)) {
    return CallResult::OutOfRange;
  }
  // Takes the line's own start time without comparing it to the clock, so a jump from 90 to a line
  // at 30 turns the clock back.
  return fireFrom(runner, p, line, startOf(program, line));
}

CallResult goBack(CueRunner& runner, int p, std::uint16_t backTicks) {
  if (!runner.called(p)) return CallResult::NotCalled;
  // Uses viewOf() and not startedRun(), because BACK must not start a run.
  const RunView run = viewOf(runner, p);
  if (run.currentLine == -1) return CallResult::NoPrevious;
  const data::CueProgram program = loadedProgram(runner, p);
  const auto current = cueHolding(program, run.topLine, run.endLine, run.currentLine);
  if (!current || current->first <= run.topLine) return CallResult::NoPrevious;
  const auto previous = cueHolding(program, run.topLine, run.endLine, current->first - 1);
  if (!previous) return CallResult::NoPrevious;

  const CueLook look = lookAtCue(runner.engine().show, program, run.topLine, previous->last);
  runner.startSceneFade(p, look.slots[0], look.slots[1], look.slots[2], backTicks, 'N');
  std::int16_t chase = -1;
  std::int16_t stepping = 0;
  {
    platform::GateReadHold gate(runner.engine().show.gate);
    chase = runner.engine().players[p].chase;
    stepping = runner.engine().players[p].stepping;
  }
  if (look.chaseLine >= 0) {
    const data::ChaseCueBody& b = program.lines[look.chaseLine].body.chase;
    // The chase of that cue already running goes on where it is.
    if (chase != b.chase || stepping != 1) {
      // The step and cross times come from the chase line, but the fade in takes the back time
      // instead of the line's own.
      runner.startChase(p, b.chase, backTicks, 'N', b.stepTicks, b.crossTicks, b.crossCurve);
    }
  } else if (chase != -1 && stepping == 1) {
    // The earlier look has no chase, so the one still stepping is faded out over the back time.
    runner.startChase(p, -1, backTicks, 'N', 0, 0, 'N');
  }
  {
    platform::GateHold gate(runner.engine().show.gate);
    runner.engine().players[p].currentLine = static_cast<std::int16_t>(previous->last);
  }
  // The line after the previous cue is the first line of the cue just left, so the next GO fires
  // that cue again.
  standAt(runner, p, nextOf(program, previous->last, run.endLine), previous->time);
  return CallResult::Fired;
}

CueLook lookAtCue(const data::Show& show, const data::CueProgram& program, int topLine, int line) {
  CueLook look;
  if (!validLine(topLine)) return look;
  for (int k = topLine; k <= line && k < data::kProgramLines; ++k) {
    const data::CueLine& cue = program.lines[k];
    if (cue.type == data::CueScene) {
      look.slots[0] = cue.body.scene.slotA;
      look.slots[1] = cue.body.scene.slotB;
      look.slots[2] = cue.body.scene.slotC;
    } else if (cue.type == data::CueChase) {
      // A chase without steps (or no chase) changes nothing when it fires.
      const int chase = cue.body.chase.chase;
      if (chase >= 0 && chase < data::kChases && engine::playedSteps(show.chases[chase]) > 0) {
        look.chaseLine = k;
      }
    } else if (cue.type == data::CueChaseFadeOut) {
      look.chaseLine = -1;
    }
  }
  return look;
}

// Walks from the top line, because where a cue begins depends on the clock reached before it.
// Lines at 60, 55 and 80 give two cues: 55 is already due at 60, while 80 has to wait.
std::optional<CueSpan> cueHolding(const data::CueProgram& program, int topLine, int endLine,
                                  int line) {
  if (!firable(program, topLine) || line < topLine) return std::nullopt;
  std::uint32_t time = 0;
  int first = topLine;
  // Each line belongs to one cue, so this walks the table at most once.
  for (int guard = 0; first != -1 && guard < data::kProgramLines; ++guard) {
    // The clock carries over from cue to cue and does not run backwards.
    time = std::max(time, startOf(program, first));
    int last = first;
    int next = nextOf(program, first, endLine);
    while (next != -1 && startOf(program, next) <= time) {
      last = next;
      next = nextOf(program, next, endLine);
    }
    if (line >= first && line <= last) return CueSpan{first, last, time};
    first = next;
  }
  return std::nullopt;
}

int lineOfCueNumber(const data::Show& show, int p, long tenths, int lines) {
  return cueLineOf(show.cueNumbers, p, tenths, lines);
}

bool RemoteCalls::post(const RemoteCall& call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A flood cannot grow the queue: the screen takes it every pass.
    if (!taking_ || calls_.size() >= 64 || call.program < 0 || call.program >= data::kPrograms) {
      ++dropped_;
      return false;
    }
    calls_.push_back(call);
  }
  // Called after the lock is released, so the callback may use this object without deadlocking on
  // the mutex.
  if (wake) wake();
  return true;
}

void RemoteCalls::setTaking(bool taking) {
  std::lock_guard<std::mutex> lock(mutex_);
  taking_ = taking;
  // Without this, calls still waiting at closing would fire when the screen next opens.
  if (!taking) calls_.clear();
}

std::vector<RemoteCall> RemoteCalls::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RemoteCall> out;
  out.swap(calls_);
  return out;
}

std::uint64_t RemoteCalls::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

std::uint16_t backTicksOf(double seconds) {
  // Written as a negation so that NaN also gives 0.
  if (!(seconds > 0)) return 0;
  const double ticks = std::round(seconds * 50.0);
  // Clamped before the cast, since converting a double too large for 16 bits is undefined. 2000 s
  // would be 100000 ticks and becomes 65535; 0.01 s is half a tick and rounds to 1.
  return ticks >= 65535.0 ? 65535 : static_cast<std::uint16_t>(ticks);
}

}  // namespace dimoria::control
