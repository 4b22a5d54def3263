// The weekly timer's two screens on the text screen: the editor (main
// menu F4) and the weekly-timer run screen (main menu F8, and autostart),
// plus the timer step of the internal-clock run screen.
#pragma once

#include <functional>

#include "control/weekly_timer.h"
#include "data/show.h"
#include "platform/system/clock.h"
#include "ui/text_screen.h"

namespace dimoria::control {

struct TimerScreensContext {
  ui::TextScreen& screen;
  data::Show& show;
  platform::Clock& clock;
  WeeklyTimer& timer;
  TimerStarts& starts;
  // Writes the TimerTable to TPR.
  std::function<void()> saveTimers;
  // The internal-clock run screen with entry mode 2.
  std::function<void()> runInternalClock;
  // Fires the first triggered contact input, if any (beepOk when found);
  // true when that started a program.
  std::function<bool()> fireTriggeredContact;
  std::function<void(bool)> setTriggersArmed;
};

// `editWeeklyTimer`: the weekly timer editor, until Esc.
void editWeeklyTimer(TimerScreensContext& context);

// `runWeeklyTimer` (atStartUp): the weekly-timer run screen.
void runWeeklyTimer(TimerScreensContext& context, bool atStartUp);

// The internal-clock run screen's timer step: reads the clock, polls the
// timer and starts a due line on that screen.
void pollWeeklyTimerStep(TimerScreensContext& context);

// `drawTimerLine` (line, highlight) at the text cursor; nothing for a line
// outside 0 to 127.
void drawTimerLine(ui::TextScreen& screen, const data::Show& show, int line, bool highlight);

// The editor's message for an insertion into a full table (CP932).
const std::string& tableFullText();

}  // namespace dimoria::control
