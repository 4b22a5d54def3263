// The weekly timer in the console: one timer state for the whole run, its
// starts carried out by the console's cue runner, and the console's hooks
// (main menu F4 and F8, the autostart, the run screen's timer poll) pointed
// at the timer's screens.
#pragma once

#include <memory>
#include <optional>

#include "control/contact_firing.h"
#include "control/timer_screens.h"
#include "control/timer_starts.h"
#include "control/weekly_timer.h"
#include "platform/system/clock.h"
#include "shell/console.h"

namespace dimoria::shell {

class TimerWiring {
 public:
  TimerWiring(Console& console, platform::Clock& clock) : console_(console), clock_(clock) {}
  TimerWiring(const TimerWiring&) = delete;
  TimerWiring& operator=(const TimerWiring&) = delete;

  const control::WeeklyTimer& timer() const { return timer_; }

  // The screens' context; built at the first use, after start-up made the
  // show, the engine and the cue runner.
  control::TimerScreensContext& context();

 private:
  Console& console_;
  platform::Clock& clock_;
  control::WeeklyTimer timer_;
  std::optional<control::RunnerTimerStarts> starts_;
  std::optional<control::RunnerContactActions> contacts_;
  std::optional<control::TimerScreensContext> context_;
};

// Sets the console's timer hooks; `clock` is the console's wall clock. The
// hooks share the returned wiring, so it lives as long as the console
// keeps them.
std::shared_ptr<TimerWiring> wireWeeklyTimer(Console& console, platform::Clock& clock);

}  // namespace dimoria::shell
