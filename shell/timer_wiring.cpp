/*
 * Points the console's editor, run and poll hooks at the weekly timer's screens; each hook asks
 * context() for the shared state, which is built at the first call and reused after that.
 */
#include "shell/timer_wiring.h"

#include "ui/save_failure.h"

namespace dimoria::shell {

control::TimerScreensContext& TimerWiring::context() {
  if (context_) return *context_;
  Console& c = console_;
  // Both must exist before the context below, which refers to *starts_ and whose contact callback
  // uses *contacts_.
  starts_.emplace(c.engine(), c.runner());
  contacts_.emplace(c.runner());
  context_.emplace(control::TimerScreensContext{
      c.screen(),
      c.show(),
      clock_,
      timer_,
      *starts_,
      [&c] {
        if (!c.dataFiles().saveTimers()) ui::showSaveFailure(c.screen(), c.dataFiles().files());
      },
      [&c] { c.runInternalClock(control::kEntryStarted); },
      [this, &c] {
        const int input = control::firstTriggered(c.show(), [&c] { c.screen().beepOk(); });
        // A negative input means no contact was triggered, so nothing is fired.
        if (input < 0) return false;
        return control::fireContact(c.show(), *contacts_, input) == 1;
      },
      [&c](bool armed) { c.engine().triggersArmed = armed ? 1 : 0; }});
  return *context_;
}

std::shared_ptr<TimerWiring> wireWeeklyTimer(Console& console, platform::Clock& clock) {
  auto wiring = std::make_shared<TimerWiring>(console, clock);
  console.timerEditor = [wiring] { control::editWeeklyTimer(wiring->context()); };
  console.weeklyTimerRun = [wiring](int entryMode) {
    control::runWeeklyTimer(wiring->context(), entryMode == 1);
  };
  console.pollWeeklyTimer = [wiring] { control::pollWeeklyTimerStep(wiring->context()); };
  return wiring;
}

}  // namespace dimoria::shell
