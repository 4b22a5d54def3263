// The weekly-timer run screen's loop: prepared and armed conditions, the
// screen cycles, the hand-over to the internal-clock run screen, contact
// inputs and the keys. Everything the operator sees or answers goes through
// TimerScreenHooks, so the loop runs headless on virtual time.
#pragma once

#include <cstdint>

#include "control/weekly_timer.h"
#include "data/records.h"

namespace dimoria::control {

class TimerScreenHooks {
 public:
  virtual ~TimerScreenHooks() = default;
  // Reads the clock once for the pass.
  virtual TimerNow readClock() = 0;
  // The menu bar of the condition (start of each screen cycle).
  virtual void showMenuBar(bool armed) = 0;
  // Draws the pass; `full` after the window was (re)drawn.
  virtual void draw(const WeeklyTimer& timer, TimerNow now, bool full) = 0;
  virtual bool keyWaiting() = 0;
  virtual std::uint16_t readCommandKey() = 0;
  // Cursor keys of the prepared list; true when the key moved the cursor.
  virtual bool listKey(std::uint16_t key) = 0;
  // "この行をテスト実行しますか ? "
  virtual bool confirmTest() = 0;
  // "暗転してもいいですか ? "
  virtual bool confirmBlackout() = 0;
  // "終了してもいいですか ? "
  virtual bool confirmFinish() = 0;
  virtual void beepOk() = 0;
  virtual void setTriggersArmed(bool armed) = 0;
  // Fires the first triggered contact input, if any; true when that
  // started a program.
  virtual bool fireTriggeredContact() = 0;
  // The internal-clock run screen, entry mode 2.
  virtual void runInternalClock() = 0;
};

// `runWeeklyTimer` (atStartUp): runs the screen until it is left. The
// prepared list's cursor line must be kept in `timer.cursorLine` by draw().
void runWeeklyTimerLoop(WeeklyTimer& timer, TimerTable& timers,
                        TimerStarts& starts, TimerScreenHooks& hooks, bool atStartUp);

}  // namespace dimoria::control
