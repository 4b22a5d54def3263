/*
 * Makes armed programs follow incoming timecode. onTimecode turns each valid code into program
 * time and compares it with the player's clock: a small difference only resets the clock, a large
 * one goes to establishAt, which rebuilds the scene and chase state the program would have
 * reached. poll watches the gap since the last code and lets the clocks run on for a while before
 * it stops them. Player fields are shared with the engine, so they are read and written here under
 * the show's gate.
 */
#include "control/timecode_follow.h"

#include <cstring>

namespace dimoria::control {
namespace {

using platform::Timecode;

// A difference of exactly 1000 ms still only resets the clock; beyond it, in either direction, the
// program is established anew.
constexpr std::int64_t kLocateMs = 1000;
constexpr int kTickMs = 20;

bool validLine(int line) { return line >= 0 && line < data::kProgramLines; }

// The look of a scene line: its three scenes merged, highest takes
// precedence, as a fade would reach it.
void mergedScenes(data::RecordStore& store, const data::SceneCueBody& b, data::Level* out) {
  std::memset(out, 0, data::kControlChannels);
  for (int slot :
       {static_cast<int>(b.slotA), static_cast<int>(b.slotB), static_cast<int>(b.slotC)}) {
    // Slots out of range or without a scene add nothing; if that is true of all three, the result
    // is dark. Levels of 100, 180 and 40 on a channel merge to 180.
    if (slot < 0 || slot >= data::kSceneSlots) continue;
    data::Level levels[data::kControlChannels] = {};
    if (store.getScene(slot, nullptr, nullptr, levels) == 0) continue;
    for (int j = 0; j < data::kControlChannels; ++j) {
      if (levels[j] > out[j]) out[j] = levels[j];
    }
  }
}

// Puts the clock at `ms` and lets it run: the tenths in baseTime, the rest
// in whole ticks, so the phase within a tenth is kept.
void setClock(engine::Player& player, std::uint64_t ms) {
  // The caller holds the gate. For 12345 ms, baseTime becomes 123 and tickCount 2, which clockMs
  // reads back as 12340: the part below one tick is dropped.
  player.clockRunning = 0;
  player.baseTime = static_cast<std::uint32_t>(ms / 100);
  player.tickCount = static_cast<std::uint32_t>((ms % 100) / kTickMs);
  player.showTime = player.baseTime;
  player.paused = 0;
  player.clockRunning = 1;
}

std::uint64_t clockMs(const engine::Player& player) {
  const std::uint64_t base = std::uint64_t{player.baseTime} * 100;
  return player.paused != 0 ? base : base + std::uint64_t{player.tickCount} * kTickMs;
}

}  // namespace

// Rebuilds program p as if it had run to `ms`: find the due lines, set the scene layer, then the
// chase layer, and last the line numbers and clock.
void establishAt(CueRunner& runner, int p, std::uint64_t ms) {
  if (p < 0 || p >= engine::kPlayers) return;
  engine::Engine& engine = runner.engine();
  data::Show& show = engine.show;
  engine::Player& player = engine.players[p];
  const std::uint32_t tenths = static_cast<std::uint32_t>(ms / 100);

  // The lines the scheduler would have fired by `tenths`, walked the way it
  // walks them: in line order until the first one not yet due.
  show.store.loadProgram(p, 0);
  // A copy, so the walk and the later steps do not depend on what the shared cue buffer holds by
  // then.
  const data::CueProgram program = show.cueBuffer.halves[0];
  const int end = player.endLine;
  int next = validLine(player.topLine) ? player.topLine : -1;
  int last = -1, scene = -1, previousScene = -1, chase = -1;
  for (int n = 0; n < data::kProgramLines && validLine(next); ++n) {
    const data::CueLine& line = program.lines[next];
    if (line.type == data::CueEmpty || static_cast<std::uint32_t>(line.startTime) > tenths) break;
    last = next;
    if (line.type == data::CueScene) {
      // With a scene at 0, a chase at 50 and scenes at 100 and 200 tenths, time 120 gives scene 2,
      // previousScene 0, chase 1, last 2 and next 3.
      previousScene = scene;
      scene = next;
    } else if (line.type == data::CueChase || line.type == data::CueChaseFadeOut) {
      // A fade-out line replaces an earlier chase line here, which is how chaseRuns below comes
      // out false after it.
      chase = next;
    }
    // -1 marks the end of the program: the end line, the last line of the table, or an empty line
    // next.
    next = (next >= end || next + 1 >= data::kProgramLines ||
            program.lines[next + 1].type == data::CueEmpty)
               ? -1
               : next + 1;
  }
  auto ticksSince = [&](int line) {
    const std::uint64_t start =
        std::uint64_t{static_cast<std::uint32_t>(program.lines[line].startTime)} * 100;
    // A line starting at 100 tenths seen at 10450 ms gives 22 ticks. The comparison keeps the
    // unsigned subtraction from wrapping.
    return ms > start ? (ms - start) / kTickMs : 0;
  };

  // Scene layer: the last scene line's look, or its fade at the point it
  // has reached, from the look of the scene line before it.
  if (scene < 0) {
    data::Level dark[data::kControlChannels] = {};
    runner.showLevelsNow(p, dark);
  } else {
    const data::SceneCueBody& b = program.lines[scene].body.scene;
    const std::uint64_t elapsed = ticksSince(scene);
    if (b.crossTicks == 0 || elapsed >= b.crossTicks) {
      // A fade already over is started with length 0, so the look is there at once.
      runner.startSceneFade(p, b.slotA, b.slotB, b.slotC, 0, b.curve);
    } else {
      data::Level from[data::kControlChannels] = {};
      if (previousScene >= 0)
        mergedScenes(show.store, program.lines[previousScene].body.scene, from);
      {
        platform::GateHold gate(show.gate);
        // The fade has to start from the earlier scene line's look, not from what the player
        // happened to show before the jump; without such a line it starts from dark.
        std::memcpy(player.sceneCurrent, from, sizeof from);
      }
      runner.startSceneFade(p, b.slotA, b.slotB, b.slotC, b.crossTicks, b.curve);
      platform::GateHold gate(show.gate);
      // Shortens the fade just started to what is left: 100 ticks with 22 elapsed leaves 78. The
      // branch guarantees elapsed is below crossTicks.
      player.fadeRemaining = static_cast<std::uint16_t>(b.crossTicks - elapsed);
    }
  }

  // Chase layer: the chase the last chase line started, at its step; none
  // after a fade-out line.
  const bool chaseRuns = chase >= 0 && program.lines[chase].type == data::CueChase;
  if (chaseRuns) {
    const data::ChaseCueBody& b = program.lines[chase].body.chase;
    runner.startChase(p, b.chase, b.fadeTicks, b.fadeCurve, b.stepTicks, b.crossTicks,
                      b.crossCurve);
  }
  {
    platform::GateHold gate(show.gate);
    // Goes on only if the player really took up this chase; a stepCount above 0 also keeps the
    // modulo below from dividing by zero.
    if (chaseRuns && player.chase == program.lines[chase].body.chase.chase &&
        player.stepCount > 0) {
      const data::ChaseCueBody& b = program.lines[chase].body.chase;
      const std::uint64_t elapsed = ticksSince(chase);
      player.chaseFadeRemaining =
          static_cast<std::uint16_t>(elapsed >= b.fadeTicks ? 0 : b.fadeTicks - elapsed);
      if (b.stepTicks > 0) {
        // With 50 ticks a step, 4 steps and 230 elapsed, the chase has come round to step 0 with
        // 20 ticks remaining.
        const int step = static_cast<int>((elapsed / b.stepTicks) % player.stepCount);
        player.step = static_cast<std::int16_t>(step);
        player.stepRemaining = static_cast<std::uint16_t>(b.stepTicks - elapsed % b.stepTicks);
        player.crossRemaining = 0;
        const data::Scene* s = show.store.sceneInTick(show.chases[player.chase].steps[step]);
        if (s != nullptr) std::memcpy(player.chaseNext, s->levels, sizeof player.chaseNext);
        // Both ends of the crossfade hold the same levels and none of it remains, so the step
        // shows complete, even if the jump lands inside its crossfade.
        std::memcpy(player.chaseFrom, player.chaseNext, sizeof player.chaseFrom);
      }
    } else if (!chaseRuns) {
      // Clears whatever chase the player was running before the jump.
      player.stepping = 0;
      player.chase = -1;
      player.chaseFadeTotal = player.chaseFadeRemaining = 0;
      player.master = 0;
      std::memset(player.chaseCurrent, 0, sizeof player.chaseCurrent);
    }
    player.currentLine = static_cast<std::int16_t>(last);
    player.nextLine = static_cast<std::int16_t>(next);
    // Set in the same gate hold as the line numbers, so no other holder of the gate sees new lines
    // with the old clock.
    setClock(player, ms);
  }
}

void TimecodeFollower::arm(int p) {
  if (p < 0 || p >= engine::kPlayers) return;
  runner_.startRun(p);
  {
    platform::GateHold gate(runner_.engine().show.gate);
    // The run is started but its clock waits; onTimecode sets it going.
    engine::stopClock(runner_.engine().players[p]);
  }
  armed_ |= 1u << p;
  everLocked_ &= ~(1u << p);
}

void TimecodeFollower::release(int p) {
  if (!armed(p)) return;
  runner_.stopCues(p);
  armed_ &= ~(1u << p);
  everLocked_ &= ~(1u << p);
}

std::uint64_t TimecodeFollower::programMs(const Timecode& tc) const {
  Timecode offset = options_.offset;
  offset.rate = tc.rate;
  // An offset's frames beyond this rate's last frame count as that frame.
  const int fps = platform::nominalFps(tc.rate);
  // An offset of 29 frames becomes 24 at 25 frames a second.
  if (offset.frames >= fps) offset.frames = static_cast<std::uint8_t>(fps - 1);
  if (!platform::isValid(offset)) offset.frames = 2;  // a dropped frame number
  const std::uint64_t code = platform::toMilliseconds(tc);
  const std::uint64_t off = platform::toMilliseconds(offset);
  // Code earlier than the offset gives program time 0 instead of wrapping round.
  return code > off ? code - off : 0;
}

void TimecodeFollower::onTimecode(const Timecode& source, bool fullFrame, std::uint64_t nowMs) {
  Timecode tc = source;
  if (options_.rate) tc.rate = *options_.rate;
  // An invalid code changes nothing, not even the arrival time, so poll counts it as a gap.
  if (!platform::isValid(tc)) return;
  const bool consecutive = previous_ && previous_->rate == tc.rate &&
                           platform::frameNumber(tc) == platform::frameNumber(*previous_) + 1;
  last_ = tc;
  previous_ = tc;
  lastArrival_ = nowMs;
  if (!locked_) {
    // A single running code is only remembered; the next frame in sequence locks. A full-frame
    // message locks at once.
    if (!fullFrame && !consecutive) return;
    locked_ = true;
  }
  state_ = FollowState::Locked;
  const std::uint64_t ms = programMs(tc);
  bool located = false;
  for (int p = 0; p < engine::kPlayers; ++p) {
    if (!armed(p)) continue;
    everLocked_ |= 1u << p;
    engine::Player& player = runner_.engine().players[p];
    std::uint64_t clock = 0;
    {
      // This hold ends with the block, before establishAt or the hold further down takes the gate
      // itself.
      platform::GateReadHold gate(runner_.engine().show.gate);
      clock = clockMs(player);
    }
    const std::int64_t diff = static_cast<std::int64_t>(ms) - static_cast<std::int64_t>(clock);
    if (diff > kLocateMs || diff < -kLocateMs) {
      establishAt(runner_, p, ms);
      located = true;
      continue;
    }
    platform::GateHold gate(runner_.engine().show.gate);
    // A clock ahead by less than a frame is left alone: the code's own
    // jitter never turns the show back.
    if (diff >= 0 || diff <= -platform::frameMilliseconds(tc.rate) || player.clockRunning == 0) {
      // At 40 ms a frame, a clock 20 ms ahead is left alone, one 40 ms ahead is set back, and one
      // behind is set forward. A stopped clock is set going in each case.
      setClock(player, ms);
    }
  }
  // Counts codes that caused a jump, not programs: two programs moved by one code add 1.
  if (located) ++locates_;
}

void TimecodeFollower::poll(std::uint64_t nowMs) {
  // Before the first code there is no arrival time to measure from.
  if (state_ == FollowState::Stopped || !last_) return;
  const std::uint64_t gap = nowMs - lastArrival_;
  if (gap > options_.freewheelMs) {
    platform::GateHold gate(runner_.engine().show.gate);
    for (int p = 0; p < engine::kPlayers; ++p) {
      if (armed(p)) engine::stopClock(runner_.engine().players[p]);
    }
    state_ = FollowState::Stopped;
    // Programs stay armed, but a full frame or two codes in sequence are needed to lock again.
    locked_ = false;
    previous_.reset();
  } else if (gap >
             2u * static_cast<std::uint64_t>(platform::frameMilliseconds(last_->rate)) + kTickMs) {
    // At 40 ms a frame this begins past 100 ms. The clocks keep running and locked_ stays set, so
    // the next valid code returns to Locked directly.
    state_ = FollowState::Freewheel;
  }
}

}  // namespace dimoria::control
