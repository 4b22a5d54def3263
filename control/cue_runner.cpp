/*
 * Runs the cue programs of the players: starts, pauses and stops them, fires lines as their start
 * times come due, and turns each fired line into a scene fade, a chase or an equipment cue. The
 * foreground calls advance repeatedly; it works out the show time, fires due lines through
 * fireDueLines and fireLine, then handles the end of the run. Player fields are shared with the
 * tick, so they are changed under the show's gate. Program lines are read through half 0 of the
 * shared cue buffer, which must hold the right program before any line is looked at.
 */
#include "control/cue_runner.h"

#include <cstring>

namespace dimoria::control {
namespace {

bool validLine(int line) { return line >= 0 && line < data::kProgramLines; }
bool validSlot(int slot) { return slot >= 0 && slot < data::kSceneSlots; }

// Sets the store lock for one section under the engine mutex and puts back
// what it held (it reads 1 while the store is not open).
class StoreLockSection {
 public:
  // Declared after the gate hold where it is used, so it is destroyed first and the old lock value
  // is back before the gate is released.
  explicit StoreLockSection(data::RecordStore& store)
      : store_(store), previous_(store.storeLock.exchange(1)) {}
  ~StoreLockSection() { store_.storeLock.store(previous_); }

 private:
  data::RecordStore& store_;
  std::int16_t previous_;
};

}  // namespace

CueRunner::CueRunner(engine::Engine& engine, EquipmentCues* equipment)
    : engine_(engine), show_(engine.show), equipment_(equipment) {}

// Does not check the line, so callers must pass a valid one. Replaces whatever program half 0 of
// the cue buffer held.
std::uint32_t CueRunner::lineStartTime(int p, int line) {
  show_.store.loadProgram(p, 0);
  const std::int32_t start = show_.cueBuffer.halves[0].lines[line].startTime;
  return static_cast<std::uint32_t>(start);
}

void CueRunner::startRun(int p) {
  if (!validPlayer(p)) return;
  engine::Player& player = engine_.players[p];
  const int top = player.topLine;
  std::uint32_t base = 0;
  if (validLine(top) && top != 0) base = lineStartTime(p, top);

  platform::GateHold gate(show_.gate);
  player.busy = 1;
  engine::stopClock(player);
  player.currentLine = -1;
  player.baseTime = base;
  player.showTime = base;
  // A top line outside the program is no line: nothing will fire.
  player.nextLine = static_cast<std::int16_t>(validLine(top) ? top : -1);
  player.paused = 0;
  // A called run keeps its clock standing at the base time, since its lines are not fired by time.
  if (called(p)) {
    engine::stopClock(player);
    player.tickCount = 0;
  } else {
    engine::startClock(player);
  }
  player.busy = 0;
}

void CueRunner::setCalled(int p, bool on) {
  if (!validPlayer(p) || called(p) == on) return;
  platform::GateHold gate(show_.gate);
  engine::Player& player = engine_.players[p];
  if (on) {
    // The clock stands at the show time it has reached.
    if (player.paused == 0) player.baseTime = player.baseTime + player.tickCount / 5;
    engine::stopClock(player);
    player.tickCount = 0;
    player.showTime = player.baseTime;
    player.paused = 0;
  } else if (player.nextLine != -1) {
    engine::startClock(player);
  }
  called_[p] = on;
}

bool CueRunner::called(int p) const { return validPlayer(p) && called_[p].load(); }

void CueRunner::pauseRun(int p) {
  if (!validPlayer(p)) return;
  platform::GateHold gate(show_.gate);
  engine::Player& player = engine_.players[p];
  player.clockRunning = 0;
  // The time is frozen at the show time last stored by advance. While paused, advance uses
  // baseTime alone, so leftover ticks do not move it.
  player.baseTime = player.showTime;
  player.paused = 1;
}

void CueRunner::resumeRun(int p) {
  if (!validPlayer(p)) return;
  platform::GateHold gate(show_.gate);
  engine::Player& player = engine_.players[p];
  // A run that is not paused is left alone, so its running clock is not restarted.
  if (player.paused == 0) return;
  if (!called(p)) engine::startClock(player);
  player.paused = 0;
}

// Fades in progress are not touched: the state reads StateEnd until they run out, then StateReady.
void CueRunner::stopCues(int p) {
  if (!validPlayer(p)) return;
  platform::GateHold gate(show_.gate);
  engine::Player& player = engine_.players[p];
  player.clockRunning = 0;
  player.nextLine = -1;
  player.currentLine = -1;
}

void CueRunner::stopAllCues() {
  for (int p = 0; p < engine::kPlayers; ++p) stopCues(p);
}

// A nextLine of -1 fails the line check and gives false, which is how the loop in fireDueLines
// ends with the run.
bool CueRunner::isDue(int p, std::uint32_t time, int line) {
  if (!validPlayer(p) || !validLine(line)) return false;
  show_.store.loadProgram(p, 0);
  const data::CueLine& cue = show_.cueBuffer.halves[0].lines[line];
  if (cue.type == data::CueEmpty) return false;
  // The cast makes a negative start time huge, -1 becoming 4294967295, so such a line does not
  // come due in practice.
  return static_cast<std::uint32_t>(cue.startTime) <= time;
}

int CueRunner::lineAfter(int p, int line) {
  if (!validPlayer(p)) return -1;
  if (line >= engine_.players[p].endLine) return -1;
  // An end line beyond the table still ends at the table's last line.
  if (line < -1 || line + 1 >= data::kProgramLines) return -1;
  show_.store.loadProgram(p, 0);
  return show_.cueBuffer.halves[0].lines[line + 1].type != data::CueEmpty ? line + 1 : -1;
}

int CueRunner::runStateLocked(const engine::Player& player) const {
  const bool fading = player.fadeRemaining + player.chaseFadeRemaining != 0;
  if (player.currentLine == player.endLine && player.nextLine == -1 && !fading) return StateOver;
  if (player.nextLine == -1) return fading ? StateEnd : StateReady;
  return player.paused != 0 ? StatePause : StateRun;
}

int CueRunner::runState(int p) {
  if (!validPlayer(p)) return StateReady;
  platform::GateReadHold gate(show_.gate);
  return runStateLocked(engine_.players[p]);
}

std::uint32_t CueRunner::readTenths(int p) {
  if (!validPlayer(p)) return 0;
  // Under the mutex the count cannot change between reads, so one read is
  // the double read.
  platform::GateReadHold gate(show_.gate);
  // Counts from the last clock start and leaves out baseTime: 57 ticks read as 11.
  return engine_.players[p].tickCount / 5;
}

int CueRunner::advance(int p) {
  if (!validPlayer(p)) return StateReady;
  engine::Player& player = engine_.players[p];
  std::uint32_t showTime = 0;
  bool newTime = false;
  {
    // Every pass comes here: a show time that did not move wakes nothing.
    platform::GateReadHold gate(show_.gate);
    showTime = player.paused != 0 ? player.baseTime : player.baseTime + player.tickCount / 5;
    newTime = player.showTime != showTime;
    if (newTime) player.showTime = showTime;
  }
  if (newTime) engine_.wakeTick();
  // In called run the time alone fires nothing.
  if (!called(p)) fireDueLines(p, showTime);

  // Taken before any restart, so the pass that restarts a repeating run still returns StateOver.
  const int state = runState(p);
  if (state == StateOver) {
    const int top = player.topLine;
    const bool repeat = player.mode == data::RunRepeat;
    std::uint32_t base = 0;
    // Read before the gate is taken, so the program load does not happen under the hold. As in
    // startRun, a repeat from a later line begins at that line's time.
    if (repeat && validLine(top) && top != 0) base = lineStartTime(p, top);
    platform::GateHold gate(show_.gate);
    engine::stopClock(player);
    if (repeat) {
      player.nextLine = static_cast<std::int16_t>(validLine(top) ? top : -1);
      player.baseTime = base;
      if (called(p)) {
        player.tickCount = 0;
        player.showTime = base;
      } else {
        engine::startClock(player);
      }
    }
  }
  return state;
}

// Catches up in line order. With starts 100, 110 and 120 and time 115, the first two lines fire in
// one call and the third stays as nextLine.
int CueRunner::fireDueLines(int p, std::uint32_t time) {
  if (!validPlayer(p)) return 0;
  engine::Player& player = engine_.players[p];
  // At most one firing per line of the table: a run can never loop here.
  int fired = 0;
  for (; fired < data::kProgramLines && isDue(p, time, player.nextLine); ++fired) {
    const int line = player.nextLine;
    const int next = lineAfter(p, line);
    {
      // The web view's snapshot reads them under the mutex.
      platform::GateHold gate(show_.gate);
      player.currentLine = static_cast<std::int16_t>(line);
      player.nextLine = static_cast<std::int16_t>(next);
    }
    // fireLine reads half 0 without loading, so this program must be in the buffer here.
    show_.store.loadProgram(p, 0);
    fireLine(p, line);
  }
  return fired;
}

void CueRunner::fireLine(int p, int line) {
  if (!validPlayer(p) || !validLine(line)) return;
  data::CueLine cue;
  // Copied out, so the handlers work on their own cue rather than on the shared buffer.
  std::memcpy(&cue, &show_.cueBuffer.halves[0].lines[line], sizeof cue);
  switch (cue.type) {
    case data::CueScene: {
      const data::SceneCueBody& b = cue.body.scene;
      startSceneFade(p, b.slotA, b.slotB, b.slotC, b.crossTicks, b.curve);
      break;
    }
    case data::CueChase: {
      const data::ChaseCueBody& b = cue.body.chase;
      startChase(p, b.chase, b.fadeTicks, b.fadeCurve, b.stepTicks, b.crossTicks, b.crossCurve);
      break;
    }
    case data::CueChaseFadeOut: {
      // A fade-out line only ever fades out, whatever its chase field holds.
      const data::ChaseCueBody& b = cue.body.chase;
      startChase(p, -1, b.fadeTicks, b.fadeCurve, b.stepTicks, b.crossTicks, b.crossCurve);
      break;
    }
    case data::CueMmcStop:
    case data::CueMmcDeferredPlay:
    case data::CueMmcLocate:
    case data::CueMmcPlay:
      // Without equipment the line still counts as fired and the run moves on.
      if (equipment_ != nullptr) equipment_->sendMmcCue(cue);
      break;
    case data::CueLdStop:
    case data::CueLdPlay:
    case data::CueLdSearch:
      if (equipment_ != nullptr) equipment_->sendLaserDiscCue(cue);
      break;
    case data::CueSerialSend:
      if (equipment_ != nullptr) equipment_->sendSerialTextCue(cue);
      break;
    case data::CueMidi:
      if (equipment_ != nullptr) equipment_->sendMidiCue(cue);
      break;
    default:  // empty, blank, comment, reserved and unknown types do nothing
      break;
  }
}

// Merges up to three scenes by taking the highest level per channel: 100, 180 and 40 give 180. A
// slot that is out of range or cannot be read adds nothing, so with none usable the fade goes to
// all zeros. The scenes are read before the gate is taken.
void CueRunner::startSceneFade(int p, int slotA, int slotB, int slotC, std::uint16_t crossTicks,
                               char curve) {
  if (!validPlayer(p)) return;
  data::Level target[data::kControlChannels] = {};
  if (validSlot(slotA) && show_.store.getScene(slotA, nullptr, nullptr, target) == 0) {
    // A failed read may not leave partial levels behind for the merge.
    std::memset(target, 0, sizeof target);
  }
  for (int slot : {slotB, slotC}) {
    if (!validSlot(slot)) continue;
    data::Level levels[data::kControlChannels] = {};
    if (show_.store.getScene(slot, nullptr, nullptr, levels) == 0) continue;
    for (int j = 0; j < data::kControlChannels; ++j) {
      if (levels[j] > target[j]) target[j] = levels[j];
    }
  }

  platform::GateHold gate(show_.gate);
  engine::Player& player = engine_.players[p];
  player.busy = 1;
  player.sceneSlots[0] = static_cast<std::int16_t>(validSlot(slotA) ? slotA : -1);
  player.sceneSlots[1] = static_cast<std::int16_t>(validSlot(slotB) ? slotB : -1);
  player.sceneSlots[2] = static_cast<std::int16_t>(validSlot(slotC) ? slotC : -1);
  std::memcpy(player.sceneTarget, target, sizeof target);
  // No cross time means a cut: all weight goes to the target at once, and sceneFrom is not needed.
  if (crossTicks == 0) {
    player.fadeTotal = 0;
    player.fadeRemaining = 0;
    player.fromWeight = 0;
    player.toWeight = 255;
  } else {
    // Starting from the current levels lets a new fade take over in the middle of another without
    // a jump.
    std::memcpy(player.sceneFrom, player.sceneCurrent, sizeof player.sceneFrom);
    player.fadeTotal = crossTicks;
    player.fadeRemaining = crossTicks;
    player.fadeCurve = curve;
  }
  player.busy = 0;
}

void CueRunner::startChase(int p, int chase, std::uint16_t fadeTicks, char fadeCurve,
                           std::uint16_t stepTicks, std::uint16_t crossTicks, char crossCurve) {
  if (!validPlayer(p)) return;
  if (chase != -1 && (chase < 0 || chase >= data::kChases)) return;
  platform::GateHold gate(show_.gate);
  StoreLockSection lock(show_.store);
  engine::Player& player = engine_.players[p];
  // Fading out stops the stepping but keeps player.chase set, as the chase is still being shown
  // while it fades. With no chase there is nothing to fade.
  if (chase == -1) {
    if (player.chase == -1) return;
    player.stepping = 0;
    player.chaseFadeTotal = fadeTicks;
    player.chaseFadeRemaining = fadeTicks;
    player.chaseFadeCurve = fadeCurve;
    return;
  }
  const data::Chase& record = show_.chases[chase];
  const int steps = engine::playedSteps(record);
  // Nothing has been written yet, so a chase without playable steps leaves the one already running
  // as it is.
  if (steps == 0) return;
  player.stepping = 1;
  player.chase = static_cast<std::int16_t>(chase);
  player.step = 0;
  player.stepCount = static_cast<std::int16_t>(steps);
  player.stepTotal = stepTicks;
  player.stepRemaining = stepTicks;
  player.crossTotal = crossTicks;
  player.crossRemaining = crossTicks;
  player.stepCurve = crossCurve;
  // Under the mutex the pool is read the way the tick reads it.
  const data::Scene* scene = show_.store.sceneInTick(record.steps[0]);
  if (scene != nullptr) {
    std::memcpy(player.chaseNext, scene->levels, sizeof player.chaseNext);
  } else {
    // A first step whose scene is not found fades to zero instead of to levels left from an
    // earlier chase.
    std::memset(player.chaseNext, 0, sizeof player.chaseNext);
  }
  // The first step crosses over from what the chase layer shows now, so changing chases does not
  // jump.
  std::memcpy(player.chaseFrom, player.chaseCurrent, sizeof player.chaseFrom);
  player.chaseFadeTotal = fadeTicks;
  player.chaseFadeRemaining = fadeTicks;
  player.chaseFadeCurve = fadeCurve;
}

// The caller's array must hold at least kControlChannels bytes. The levels replace the scene layer
// as a cut and end any scene fade, while the chase fields stay as they are.
void CueRunner::showLevelsNow(int p, const data::Level* levels) {
  if (!validPlayer(p) || levels == nullptr) return;
  platform::GateHold gate(show_.gate);
  StoreLockSection lock(show_.store);
  engine::Player& player = engine_.players[p];
  // These levels come from no stored slot, so the old slot numbers must not stay on.
  for (int k = 0; k < 3; ++k) player.sceneSlots[k] = -1;
  std::memcpy(player.sceneTarget, levels, data::kControlChannels);
  player.fadeTotal = 0;
  player.fadeRemaining = 0;
  player.fromWeight = 0;
  player.toWeight = 255;
}

void CueRunner::blackoutAll() {
  for (auto& player : engine_.players) {
    // Held for one player at a time, so the tick can get in between players. The equipment is
    // called after the last hold has ended.
    platform::GateHold gate(show_.gate);
    engine::resetLayers(player);
  }
  if (equipment_ != nullptr) equipment_->stopLaserDiscForBlackout();
}

}  // namespace dimoria::control
