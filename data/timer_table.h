// The weekly timer table and the contact table: counting, clearing,
// the sort order, TimeOfDay conversions and the texts shown for times,
// weekdays and run modes.
#pragma once

#include <cstdint>
#include <string>

#include "data/records.h"
#include "platform/system/clock.h"

namespace dimoria::data {

constexpr std::int32_t kLastTimeOfDay = 863999;

// The index of the first free line (days -1), or 128.
int countTimerLines(const TimerEntry (&timers)[kTimerLines]);
// The cleared values: days -1, startTime 0, program -1, all else 0.
void clearTimerLine(TimerEntry& line);
void clearContact(ContactInput& entry);

// True when line j must come before line i: same days by start time
// (signed, so "no time" comes first), then every-day lines, then by the
// day mask as a signed number.
bool timerLineBefore(const TimerEntry& i, const TimerEntry& j);
// The exchange sort of the lines in use (not stable).
void sortTimerTable(TimerEntry (&timers)[kTimerLines]);

struct TimeParts {
  int hours;
  int minutes;
  int seconds;
  int tenths;
};

std::int32_t timeOfDay(int hours, int minutes, int seconds, int tenths);
std::int32_t timeOfDay(const platform::ClockReading& reading);
TimeParts splitTimeOfDay(std::int32_t time);
// The clock's time of day to the whole second.
std::int32_t nowToWholeSecond(platform::Clock& clock);

// "%02d:%02d:%02d" of hours, minutes and seconds; "XX:XX:XX" for -1.
std::string timeOfDayText(std::int32_t time);

// The weekday's name, a double-byte CP932 character and its NUL (3 bytes);
// an empty text for a weekday outside 0 to 6.
const char* dayName(int weekday);
// "一回" for once, "繰返し" for repeat (CP932), an empty text otherwise.
const std::string& runModeText(int mode);

}  // namespace dimoria::data
