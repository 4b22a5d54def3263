/*
 * Runs one tick in a fixed order under the show's gate: clocks, external input, mix and output,
 * contacts, then the board's tick end. Only then is the state compared with the copy left by the
 * tick before. The result decides whether the screen may be woken and, through quietTicks, whether
 * the thread may sleep; skipTicks later accounts for the ticks slept through. The engine registers
 * itself with the show, which must outlive it.
 */
#include "engine/engine.h"

#include <cstring>

#include "engine/contact_scan.h"
#include "engine/curves.h"
#include "engine/output_stage.h"

namespace dimoria::engine {

Engine::Engine(data::Show& s) : show(s) {
  curves();
  for (auto& p : players) constructPlayer(p);
  std::memset(mix, 0, sizeof mix);
  std::memset(inputLevels, 0, sizeof inputLevels);
  std::memset(frame, 0, sizeof frame);
  resetContactCounters(*this);
  show.runRanges = this;
}

Engine::~Engine() {
  // A later engine on the same show may have taken the place, and its registration must stay.
  if (show.runRanges == this) show.runRanges = nullptr;
  show.gate.setDoorbell(nullptr);
}

data::ProgramRun Engine::runRange(int program) const {
  data::ProgramRun run{};
  if (program < 0 || program >= kPlayers) return run;
  run.topLine = players[program].topLine;
  run.endLine = players[program].endLine;
  run.mode = players[program].mode;
  return run;
}

void Engine::setRunRange(int program, const data::ProgramRun& range) {
  if (program < 0 || program >= kPlayers) return;
  players[program].topLine = range.topLine;
  players[program].endLine = range.endLine;
  players[program].mode = range.mode;
}

void Engine::levelWork() {
  std::memset(mix, 0, data::kControlChannels);
  const LayerContext ctx{show.attributes, show.chases, show.store};
  // All scene layers go into the mix before the first chase layer. A player marked busy gets no
  // step, so its fades do not count down.
  for (auto& p : players) {
    if (p.busy == 0) sceneLayerStep(p, ctx, mix);
  }
  for (auto& p : players) {
    if (p.busy == 0) chaseLayerStep(p, ctx, mix);
  }
  outputStage(*this);
}

void Engine::tick(bool catchUp) {
  // The tick's own release rings nothing: it is the one that would wake.
  platform::GateReadHold gate(show.gate);
  for (auto& p : players) {
    if (p.clockRunning != 0) p.tickCount = p.tickCount + 1;
  }
  freeTicks.fetch_add(1, std::memory_order_relaxed);
  readExternalInput(*this);
  // With the store locked or the hold on, mix and frame keep their last levels, while the clocks
  // above have already moved on.
  if (show.store.storeLock.load() == 0 && hold.load() == 0) levelWork();
  if (!catchUp) scanContacts(*this);
  if (board != nullptr && boardPresent.load() != 0) board->tickDone();
  lastTickChanged_ = stateChanged();
  if (onShownChange) {
    // Counted in free ticks, so the ticks a sleep skipped count too.
    const ShownChange change = lastTickChanged_ ? shownChange() : ShownChange::None;
    // Asked on ticks without a change too, because one held back earlier goes out here.
    if (shownWakes_.due(freeTicks.load(std::memory_order_relaxed), change != ShownChange::None,
                        change == ShownChange::Urgent)) {
      onShownChange();
    }
  }
}

int Engine::quietTicks() const {
  // Without a board nothing needs a keep-alive: wake once a second all the
  // same, so the counters catch up.
  constexpr int kQuietWithoutBoard = 50;
  if (!sleepAllowed_ || lastTickChanged_ || inputFreshness.load() != 0) return 0;
  if (shownWakes_.pending()) return 0;  // a held-back screen wake-up goes out next tick
  if (board == nullptr || boardPresent.load() == 0) return kQuietWithoutBoard - 1;
  // The tick that sends must run itself: with a frame due in 45 ticks, 44 may be skipped.
  return board->ticksUntilOutputDue() - 1;
}

void Engine::skipTicks(std::uint32_t ticks) {
  platform::GateReadHold gate(show.gate);
  // Player clocks need no catching up, since a running one keeps quietTicks at 0.
  freeTicks.fetch_add(ticks, std::memory_order_relaxed);
  if (board != nullptr && boardPresent.load() != 0) board->ticksSkipped(ticks);
}

void Engine::connectDoorbell() {
  show.gate.setDoorbell(&doorbell);
  // A missing board or source counts as able to ring, as no input can come from it. Both are asked
  // before the answers are combined, so one that cannot ring does not keep the doorbell from the
  // other.
  const bool boardRings = board == nullptr || board->ringOnInput(&doorbell);
  const bool contactsRing = contacts == nullptr || contacts->ringOnChange(&doorbell);
  sleepAllowed_ = boardRings && contactsRing;
}

std::uint32_t Engine::freeTicksNow() const {
  const std::uint32_t asleep = tickThread != nullptr ? tickThread->ticksAsleep() : 0;
  return freeTicks.load(std::memory_order_relaxed) + asleep;
}

void Engine::takeShown(Shown& now) const {
  for (int p = 0; p < kPlayers; ++p) {
    // Two copies leave out topLine to mode: the second starts at busy, lands right behind the
    // first and ends before sceneFrom.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&players[p]);
    std::memcpy(now.players[p], bytes, kRangeFrom);
    std::memcpy(now.players[p] + kRangeFrom, bytes + kRangeTo, kShownPlayerBytes - kRangeFrom);
  }
  std::memcpy(now.mix, mix, sizeof mix);
  std::memcpy(now.inputLevels, inputLevels, sizeof inputLevels);
  std::memcpy(now.frame, frame, sizeof frame);
  for (int i = 0; i < data::kContacts; ++i) now.triggers[i] = show.contacts[i].triggerState;
  now.grandMaster = grandMaster.load(std::memory_order_relaxed);
}

bool Engine::stateChanged() {
  // Every member must be filled before the memcmp; leftover bytes would look like a change and
  // keep the tick awake.
  Kept now;
  takeShown(now.shown);
  // An input still being debounced has no new trigger mark yet, so its counter has to keep the
  // ticks running.
  std::memcpy(now.contactCounter, contactCounter, sizeof contactCounter);
  if (std::memcmp(&now, &kept_, sizeof now) == 0) return false;
  kept_ = now;
  return true;
}

void Engine::flushOutput() {
  if (board != nullptr && boardPresent.load() != 0) board->flushOutput();
}

Engine::ShownChange Engine::shownChange() {
  Shown now;
  takeShown(now);
  bool urgent = std::memcmp(now.triggers, shown_.triggers, sizeof now.triggers) != 0;
  for (int p = 0; p < kPlayers; ++p) {
    const Player& player = players[p];
    // Five ticks of 20 ms make a tenth of a second.
    const RunMark mark{player.tickCount / 5,
                       player.fadeRemaining != 0 || player.chaseFadeRemaining != 0};
    const RunMark before = runMarks_[p];
    runMarks_[p] = mark;
    if (mark == before) continue;
    // A fade's start counts as well as its end. The cue is looked up only when the mark has
    // changed and nothing urgent was found before.
    urgent = urgent || mark.fading != before.fading || nextCueDue(p);
  }
  if (std::memcmp(&now, &shown_, sizeof now) == 0) return ShownChange::None;
  shown_ = now;
  return urgent ? ShownChange::Urgent : ShownChange::Changed;
}

bool Engine::nextCueDue(int p) const {
  const Player& player = players[p];
  const int line = player.nextLine;
  if (line < 0 || line >= data::kProgramLines) return false;
  const data::CueLine* cue = show.store.cueLineInTick(p, line);
  if (cue == nullptr) return true;
  if (cue->type == data::CueEmpty) return false;
  // Times are in tenths: from base 0, a cue at 3 is due at tickCount 15, not at 14. A paused
  // player is judged by its base time alone.
  const std::uint32_t time =
      player.paused != 0 ? player.baseTime : player.baseTime + player.tickCount / 5;
  return static_cast<std::uint32_t>(cue->startTime) <= time;
}

}  // namespace dimoria::engine
