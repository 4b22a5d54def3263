/*
 * Keeps the weekly timer table in order and converts times of day. Lines in use stand together
 * from index 0, and the first line with days -1 ends them for both counting and sorting. Times are
 * whole tenths of a second since midnight.
 */
#include "data/timer_table.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/text/sjis.h"

namespace dimoria::data {

int countTimerLines(const TimerEntry (&timers)[kTimerLines]) {
  for (int i = 0; i < kTimerLines; ++i) {
    if (timers[i].days == -1) return i;
  }
  return kTimerLines;
}

void clearTimerLine(TimerEntry& line) {
  std::memset(&line, 0, sizeof line);
  line.days = -1;
  line.startTime = 0;
  line.program = -1;
}

void clearContact(ContactInput& entry) {
  std::memset(&entry, 0, sizeof entry);
  entry.program = -1;
}

bool timerLineBefore(const TimerEntry& i, const TimerEntry& j) {
  const std::int16_t di = i.days;
  const std::int16_t dj = j.days;
  if (di == dj) return j.startTime < i.startTime;
  // Equal masks were dealt with above, so only one side can be every-day here. 0x7F is 127, above
  // the other weekday masks, and would sort last among them without these two tests.
  if (dj == 0x7F) return true;
  if (di == 0x7F) return false;
  return dj < di;
}

void sortTimerTable(TimerEntry (&timers)[kTimerLines]) {
  const int n = countTimerLines(timers);
  // Position i is final after its inner pass. Lines equal in days and time are not exchanged, as
  // the comparison is false both ways.
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (timerLineBefore(timers[i], timers[j])) {
        TimerEntry swap;
        std::memcpy(&swap, &timers[i], sizeof swap);
        std::memcpy(&timers[i], &timers[j], sizeof swap);
        std::memcpy(&timers[j], &swap, sizeof swap);
      }
    }
  }
}

std::int32_t timeOfDay(int hours, int minutes, int seconds, int tenths) {
  // 12:34:56.7 gives 432000 + 20400 + 560 + 7 = 452967.
  return hours * 36000 + minutes * 600 + seconds * 10 + tenths;
}

std::int32_t timeOfDay(const platform::ClockReading& reading) {
  return timeOfDay(reading.hour, reading.minute, reading.second, reading.tenth);
}

TimeParts splitTimeOfDay(std::int32_t time) {
  return {time / 36000, (time / 600) % 60, (time / 10) % 60, time % 10};
}

std::int32_t nowToWholeSecond(platform::Clock& clock) {
  platform::ClockReading reading{};
  platform::readClockTime(clock, reading);
  // Integer division drops the tenth: 37234 becomes 3723, then 37230.
  return timeOfDay(reading) / 10 * 10;
}

std::string timeOfDayText(std::int32_t time) {
  if (time == kNoTime) return "XX:XX:XX";
  const TimeParts parts = splitTimeOfDay(time);
  // Three ints of up to 11 characters, two colons and the NUL need 36 bytes at most.
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.hours, parts.minutes, parts.seconds);
  return text;
}

const char* dayName(int weekday) {
  // Built once, on the first call; being static, it keeps the returned pointers valid.
  static const std::array<std::array<char, 3>, 7> names = [] {
    const char* utf8[7] = {"日", "月", "火", "水", "木", "金", "土"};
    std::array<std::array<char, 3>, 7> table{};
    for (int d = 0; d < 7; ++d) {
      const std::string& bytes = platform::sjis(utf8[d]);
      // Two bytes at most are copied, so the zeroed third byte stays as the NUL.
      for (std::size_t k = 0; k < 2 && k < bytes.size(); ++k) table[d][k] = bytes[k];
    }
    return table;
  }();
  if (weekday < 0 || weekday > 6) return "";
  return names[static_cast<std::size_t>(weekday)].data();
}

const std::string& runModeText(int mode) {
  static const std::string none;
  if (mode == RunOnce) return platform::sjis("一回");
  if (mode == RunRepeat) return platform::sjis("繰返し");
  return none;
}

}  // namespace dimoria::data
