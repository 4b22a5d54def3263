/*
 * Turns a Clock's civil time into the packed ClockReading and passes settings back to the Clock.
 * Each read calls now() once, so its fields belong to the same instant. The weekday is computed
 * from the date, and range checks on settings are left to the Clock.
 */
#include "platform/system/clock.h"

namespace dimoria::platform {

int weekdayOf(int year, int month, int day) {
  // 16-bit integer arithmetic, divisions rounding toward zero.
  const std::int16_t m = static_cast<std::int16_t>(month);
  // January and February count as months 13 and 14 of the year before, hence the 312 = 12 * 26
  // below. For 2024-01-01: y = 2023, w = 2533, then + 35, then + 1 - 20 = 2549, and 2549 % 7 = 1,
  // a Monday.
  const std::int16_t y = static_cast<std::int16_t>(m < 3 ? year - 1 : year);
  const std::int16_t d = static_cast<std::int16_t>(day);
  std::int16_t w = static_cast<std::int16_t>(y + y / 4 + y / 400);
  w = static_cast<std::int16_t>(w + ((m < 3 ? 312 : 0) + 26 * m + 16) / 10);
  w = static_cast<std::int16_t>(w + d - y / 100);
  return w % 7;
}

void readClock(Clock& clock, ClockReading& reading) {
  const CivilTime now = clock.now();
  reading.year = static_cast<std::int16_t>(now.year);
  reading.month = static_cast<std::uint8_t>(now.month);
  reading.day = static_cast<std::uint8_t>(now.day);
  reading.weekday = static_cast<std::uint8_t>(weekdayOf(now.year, now.month, now.day));
  reading.hour = static_cast<std::uint8_t>(now.hour);
  reading.minute = static_cast<std::uint8_t>(now.minute);
  reading.second = static_cast<std::uint8_t>(now.second);
  reading.tenth = 0;
}

void readClockTime(Clock& clock, ClockReading& reading) {
  const CivilTime now = clock.now();
  reading.hour = static_cast<std::uint8_t>(now.hour);
  reading.minute = static_cast<std::uint8_t>(now.minute);
  reading.second = static_cast<std::uint8_t>(now.second);
  reading.tenth = 0;
}

bool setClockTime(Clock& clock, const ClockReading& reading) {
  return clock.setTime(reading.hour, reading.minute, reading.second);
}

bool setClockDate(Clock& clock, const ClockReading& reading) {
  return clock.setDate(reading.year, reading.month, reading.day);
}

}  // namespace dimoria::platform
