// The console's wall clock: the system clock, read as local time. Setting
// the time uses the system clock when permitted, else an offset kept for
// the rest of the run.
#pragma once

#include <cstdint>

namespace dimoria::platform {

#pragma pack(push, 1)
struct ClockReading {
  std::int16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t weekday;  // 0 = Sunday
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t tenth;  // every read sets it to 0
  std::uint8_t frame;  // left alone by the clock operations
};
#pragma pack(pop)
static_assert(sizeof(ClockReading) == 10);

struct CivilTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CivilTime now() = 0;
  // False when the value could not be taken, neither set nor kept as an
  // offset; the clock then keeps its time.
  virtual bool setTime(int hour, int minute, int second) = 0;
  virtual bool setDate(int year, int month, int day) = 0;
  // True while the time shown differs from the machine's own clock because
  // a setting could not reach it (the program may not set the system
  // clock): the difference lasts only until the program ends.
  virtual bool offsetOnly() const { return false; }
  // Milliseconds into the current second of the time shown, so a shown
  // clock can be redrawn when its second turns; -1 when not known.
  virtual int msIntoSecond() { return -1; }
};

// The weekday of a date by the console's rule (0 = Sunday).
int weekdayOf(int year, int month, int day);

void readClock(Clock& clock, ClockReading& reading);
void readClockTime(Clock& clock, ClockReading& reading);
// False when the clock did not take the value.
bool setClockTime(Clock& clock, const ClockReading& reading);
bool setClockDate(Clock& clock, const ClockReading& reading);

}  // namespace dimoria::platform
