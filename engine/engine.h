// The playback engine: the 16 players, the control-channel mix, the
// external input, the output frame and the flags the tick reads, with the
// tick itself.
//
// Locking rule: the tick holds the show's engine mutex (`show.gate`) for its
// whole body. Every foreground write to a player, the mix, the frame or the
// input levels, and every foreground read of what the tick writes, holds
// the same mutex. The store lock, the output hold, `triggersArmed` and each
// player's `busy` word are kept on top of it as the tick's own switches.
// `topLine`, `endLine`, `mode`, `lineCount`, `currentLine` and `nextLine`
// are never touched by the tick.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "data/records.h"
#include "data/show.h"
#include "engine/player.h"
#include "engine/wake_throttle.h"
#include "platform/dmx/board.h"
#include "platform/system/doorbell.h"
#include "platform/system/tick_thread.h"

namespace dimoria::engine {

class Engine : public data::RunRanges {
 public:
  // Constructs the 16 players, fills the curve tables, zeroes the level
  // arrays and registers itself as the show's run-range view.
  explicit Engine(data::Show& show);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // One engine tick; takes the engine mutex itself. The tick thread calls
  // it every 20 ms; tests and the renderer call it by hand. A catch-up tick
  // (a missed tick run at once after a late wake-up) does not scan the
  // contacts: they are sampled once per real wake-up, so a trigger always
  // needs its closure time in real time.
  void tick(bool catchUp = false);
  // Sends the frame of the tick just run; the tick thread calls it right
  // after tick(), with the engine mutex released, so the frame leaves when
  // its tick ends.
  void flushOutput();

  // The tick sleeps while nothing moves. After tick() and flushOutput(),
  // on the tick thread: how many of the following ticks would change
  // nothing but counters (0: the next one may). A tick is quiet when it
  // left everything it keeps as it found it, no DMX input is fresh and
  // the board sends no frame on every tick; then the next ticks would
  // be the same until something rings the doorbell.
  int quietTicks() const;
  // `ticks` deadlines passed while the tick slept: they count as ticks
  // that changed nothing.
  void skipTicks(std::uint32_t ticks);
  // Asks the board and the contact source to ring the doorbell on input
  // and the show's gate to ring it on every release; the tick may sleep
  // only when both can. Call after board and contacts are set.
  void connectDoorbell();
  // For writes the gate does not see (the atomics below): the next tick
  // runs even when the tick sleeps.
  void wakeTick() { doorbell.ring(); }
  // freeTicks with the deadlines the sleeping tick has passed so far.
  std::uint32_t freeTicksNow() const;

  // RunRanges: a program's run range lives in its player. Foreground only.
  data::ProgramRun runRange(int program) const override;
  void setRunRange(int program, const data::ProgramRun& range) override;

  data::Show& show;

  Player players[kPlayers];
  data::Level mix[data::kDmxChannels];
  data::Level inputLevels[data::kDmxChannels];
  // The board's input freshness count as the last tick read it (0: no DMX
  // input arriving).
  std::atomic<std::uint8_t> inputFreshness{0};
  data::Level frame[data::kDmxChannels];

  std::atomic<std::int16_t> hold{0};
  // The grand master, 0 to 255 (255 = 100 %): scales the players' mix in
  // the output stage. Set from any thread; 100 % at start-up.
  std::atomic<std::uint8_t> grandMaster{255};
  std::atomic<std::int16_t> triggersArmed{0};
  // Counted by the tick; the time-field tap resets and reads it.
  std::atomic<std::uint32_t> freeTicks{0};
  // Set by probeBoard.
  std::atomic<std::int16_t> boardPresent{0};
  // The start-up switch K: wider probe, no contact scan.
  bool optionK = false;

  // Rung by whatever changes what the tick reads.
  platform::Doorbell doorbell;
  // The thread that runs the tick, for freeTicksNow(); null: none.
  const platform::TickThread* tickThread = nullptr;

  // Set before the tick starts; null means no board / no contacts.
  platform::Board* board = nullptr;
  platform::ContactSource* contacts = nullptr;

  // Debounce counters of the 32 contact inputs (tick only).
  std::int16_t contactCounter[data::kContacts];

  // Called at the end of a tick (under the mutex) that changed what a
  // screen can show: a player (a running clock, a fade, a chase step), the
  // levels or a contact's trigger mark. The console wakes the screen's key
  // wait with it, so an idle console sleeps. While changes go on tick after
  // tick it is called on every other tick, and at once for what a screen's
  // pass acts on (a cue come due, a fade's end, a contact's mark); a change
  // held back is reported at the next tick, changed or not (WakeThrottle).
  // Set before the tick starts.
  std::function<void()> onShownChange;
  // A change is held back for the next tick: a tick that sleeps while
  // nothing moves runs that one tick more first. For the tick's own
  // thread (or a holder of the engine mutex).
  bool shownChangePending() const { return shownWakes_.pending(); }

 private:
  void levelWork();
  // Takes the tick's state after a tick; true when it differs from the
  // state after the tick before.
  bool stateChanged();
  // What the tick changed of what a screen can show since the last one.
  // Urgent is what a screen's pass acts on at once: a clock whose tenth
  // brought its next cue due, a fade that ended (the run state moves on)
  // or a contact's trigger mark.
  enum class ShownChange { None, Changed, Urgent };
  ShownChange shownChange();
  // Whether the next cue line of player p is due at its clock's time, as
  // the cue runner's pass finds it (a store that cannot tell counts as due).
  bool nextCueDue(int p) const;

  // A player's fields before its level arrays: what the screens show of
  // it, less the run range and mode (topLine to mode), which only the
  // foreground changes, some of it without the mutex.
  static constexpr std::size_t kRangeFrom = offsetof(Player, topLine);
  static constexpr std::size_t kRangeTo = offsetof(Player, busy);
  static constexpr std::size_t kShownPlayerBytes =
      offsetof(Player, sceneFrom) - (kRangeTo - kRangeFrom);
  struct Shown {
    std::uint8_t players[kPlayers][kShownPlayerBytes];
    data::Level mix[data::kDmxChannels];
    data::Level inputLevels[data::kDmxChannels];
    data::Level frame[data::kDmxChannels];
    std::int16_t triggers[data::kContacts];
    std::int16_t grandMaster;  // 16 bits: the struct has no padding for memcmp
  };
  Shown shown_{};
  void takeShown(Shown& now) const;
  // What the tick keeps, after the last tick (tick thread only).
  struct Kept {
    Shown shown;
    std::int16_t contactCounter[data::kContacts];
  };
  Kept kept_{};
  bool lastTickChanged_ = true;
  bool sleepAllowed_ = false;
  // Of each player as the last tick left it: its clock's tenths and
  // whether a fade was under way.
  struct RunMark {
    std::uint32_t tenths = 0;
    bool fading = false;
    bool operator==(const RunMark&) const = default;
  };
  RunMark runMarks_[kPlayers] = {};
  WakeThrottle shownWakes_;
};

}  // namespace dimoria::engine
