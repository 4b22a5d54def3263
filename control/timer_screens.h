// The weekly timer's two screens on the text screen: the editor (main
// menu F4) and the weekly-timer run screen (main menu F8, and autostart),
// plus the timer step of the internal-clock run screen.
#pragma once

#include "control/screen_services.h"
#include "control/weekly_timer.h"
#include "data/show.h"
#include "platform/system/clock.h"
#include "ui/text_screen.h"

namespace dimoria::control {

// `editWeeklyTimer`: the weekly timer editor, until Esc.
void editWeeklyTimer(ScreenServices& s);

// `runWeeklyTimer` (atStartUp): the weekly-timer run screen.
void runWeeklyTimer(ScreenServices& s, bool atStartUp);

// The internal-clock run screen's timer step: reads the clock, polls the
// timer and starts a due line on that screen.
void pollWeeklyTimerStep(ScreenServices& s);

// `drawTimerLine` (line, highlight) at the text cursor; nothing for a line
// outside 0 to 127.
void drawTimerLine(ui::TextScreen& screen, const data::Show& show, int line, bool highlight);

// The editor's message for an insertion into a full table (CP932).
const std::string& tableFullText();

}  // namespace dimoria::control
