/*
 * Runs the weekly-timer screen as a series of cycles. A cycle shows the menu bar and arms the
 * contact triggers, then repeats passes that read the clock, draw, look for a due line or a
 * contact input, and take at most one key. The timer's armed flag decides whether a pass polls for
 * due lines or just refreshes today's states, and which keys count. A start hands over to the
 * internal-clock run screen and begins a new cycle; leaving disarms the triggers and recomputes
 * the states.
 */
#include "control/weekly_timer_screen.h"
#include "ui/keys.h"

namespace dimoria::control {

namespace {


enum class CycleEnd { Again, Leave };

class Screen {
 public:
  Screen(WeeklyTimer& timer, TimerTable& timers, TimerStarts& starts,
         TimerScreenHooks& hooks)
      : timer_(timer), timers_(timers), starts_(starts), hooks_(hooks) {}

  CycleEnd cycle() {
    hooks_.showMenuBar(timer_.timerArmed != 0);
    hooks_.setTriggersArmed(true);
    for (;;) {
      const TimerNow now = hooks_.readClock();
      hooks_.draw(timer_, now, full_);
      full_ = false;
      if (timer_.timerArmed == 0) {
        computeTodayStates(timers_, now, true);
      } else {
        const int line = pollTimer(timer_, timers_, now);
        if (line != -1) {
          startAndRun(line);
          return CycleEnd::Again;
        }
      }
      if (hooks_.fireTriggeredContact()) {
        hooks_.runInternalClock();
        hooks_.setTriggersArmed(true);
        full_ = true;
        return CycleEnd::Again;
      }
      if (!hooks_.keyWaiting()) continue;
      const std::uint16_t key = hooks_.readCommandKey();
      if (timer_.timerArmed == 0) {
        if (hooks_.listKey(key)) continue;
        switch (key) {
          case ui::kKeyEsc:
            return CycleEnd::Leave;
          case ui::fKey(5):
            hooks_.beepOk();
            // The new cycle shows the armed menu bar. Its first poll works on the states this
            // prepared pass computed with arming set, so a waiting line without a time starts at
            // once.
            timer_.timerArmed = 1;
            return CycleEnd::Again;
          case ui::fKey(7):
            if (timer_.cursorLine != -1 && hooks_.confirmTest()) {
              hooks_.beepOk();
              startAndRun(timer_.cursorLine);
              return CycleEnd::Again;
            }
            break;
          case ui::fKey(10):
            if (hooks_.confirmBlackout()) starts_.blackoutAll();
            break;
          default:
            break;
        }
      } else {
        switch (key) {
          case ui::kKeyEsc:
            if (hooks_.confirmFinish()) {
              timer_.timerArmed = 0;
              return CycleEnd::Leave;
            }
            break;
          case ui::fKey(5):
            if (timer_.lastStarted != -1) {
              hooks_.beepOk();
              startAndRun(timer_.lastStarted);
              return CycleEnd::Again;
            }
            break;
          case ui::fKey(10):
            if (hooks_.confirmBlackout()) starts_.blackoutAll();
            break;
          default:
            break;
        }
      }
    }
  }

 private:
  // A start by the timer, a test or a re-run: the internal-clock run screen
  // takes over; back here the whole window is drawn again.
  void startAndRun(int line) {
    startTimerLine(timer_, timers_, line, starts_);
    hooks_.runInternalClock();
    hooks_.setTriggersArmed(true);
    // A recorded line is passed over by pollTimer, so the record is dropped once the run screen
    // has closed. lastStarted stays, because F5 needs it for the re-run.
    timer_.startingLine = -1;
    full_ = true;
  }

  WeeklyTimer& timer_;
  TimerTable& timers_;
  TimerStarts& starts_;
  TimerScreenHooks& hooks_;
  bool full_ = true;
};

}  // namespace

void runWeeklyTimerLoop(WeeklyTimer& timer, TimerTable& timers,
                        TimerStarts& starts, TimerScreenHooks& hooks, bool atStartUp) {
  // At start-up the timer is armed before the first pass, so no prepared pass would compute the
  // states that pollTimer relies on.
  if (timer.stateDay == -1 || atStartUp) {
    const TimerNow now = hooks.readClock();
    computeTodayStates(timers, now, true);
    timer.stateDay = static_cast<std::int16_t>(now.weekday);
  }
  timer.timerArmed = atStartUp ? 1 : 0;
  timer.startingLine = -1;
  timer.lastStarted = -1;
  Screen screen(timer, timers, starts, hooks);
  while (screen.cycle() == CycleEnd::Again) {
  }
  timer.startingLine = -1;
  hooks.setTriggersArmed(false);
  computeTodayStates(timers, hooks.readClock(), true);
}

}  // namespace dimoria::control
