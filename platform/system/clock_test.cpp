/*
 * Checks the weekday rule and the reading and setting of a clock, mostly on a SimClock whose time
 * moves by explicit advance calls, so exact seconds can be expected. The last test uses LinuxClock
 * on the machine's real time and therefore allows some slack.
 */
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include "platform/system/linux_clock.h"
#include "platform/system/sim_clock.h"

namespace dimoria::platform {
namespace {

TEST(Clock, WeekdayRule) {
  const struct {
    // Neighbouring dates test the leap rule: 2000-02-29 and 2000-03-01 give 2 and 3, while
    // 2100-02-28 and 2100-03-01 give 0 and 1, as 2100 has no 29 February.
    int year, month, day, weekday;
  } cases[] = {
      {2024, 1, 1, 1},  {2000, 3, 1, 3},   {2000, 2, 29, 2},  {1998, 4, 1, 3},  {1900, 1, 1, 1},
      {1900, 3, 1, 4},  {1980, 1, 1, 2},   {2099, 12, 31, 4}, {2100, 2, 28, 0}, {2100, 3, 1, 1},
      {1752, 9, 14, 4}, {2023, 12, 31, 0}, {2024, 2, 29, 4},  {2400, 2, 29, 2}, {1999, 12, 31, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weekdayOf(c.year, c.month, c.day), c.weekday)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Clock, ReadingsZeroTheTenthAndLeaveTheFrame) {
  SimClock clock(CivilTime{2024, 1, 1, 23, 59, 59});
  ClockReading reading{};
  // Values other than 0 show that the read clears the tenth and leaves the frame as it was.
  reading.tenth = 7;
  reading.frame = 29;
  readClock(clock, reading);
  // EXPECT_EQ takes its arguments by reference, and a member of a packed struct may be misaligned,
  // so a copy is passed.
  EXPECT_EQ(std::int16_t{reading.year}, 2024);
  EXPECT_EQ(reading.month, 1);
  EXPECT_EQ(reading.day, 1);
  EXPECT_EQ(reading.weekday, 1);
  EXPECT_EQ(reading.hour, 23);
  EXPECT_EQ(reading.minute, 59);
  EXPECT_EQ(reading.second, 59);
  EXPECT_EQ(reading.tenth, 0);
  EXPECT_EQ(reading.frame, 29);

  ClockReading timeOnly{};
  timeOnly.year = 1999;
  timeOnly.day = 9;
  timeOnly.tenth = 3;
  timeOnly.frame = 12;
  clock.advance(2);  // 00:00:01 next day
  readClockTime(clock, timeOnly);
  EXPECT_EQ(timeOnly.hour, 0);
  EXPECT_EQ(timeOnly.minute, 0);
  EXPECT_EQ(timeOnly.second, 1);
  EXPECT_EQ(timeOnly.tenth, 0);
  EXPECT_EQ(std::int16_t{timeOnly.year}, 1999);  // date fields untouched
  EXPECT_EQ(timeOnly.day, 9);
  EXPECT_EQ(timeOnly.frame, 12);
}

TEST(Clock, SimClockCrossesMidnightMonthAndYear) {
  SimClock clock(CivilTime{1999, 12, 31, 23, 59, 58});
  clock.advance(3);
  CivilTime t = clock.now();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 1);
  clock.advance(-2);
  t = clock.now();
  EXPECT_EQ(t.year, 1999);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.second, 59);
  clock.set(CivilTime{2000, 2, 28, 12, 0, 0});
  clock.advance(86400);
  EXPECT_EQ(clock.now().day, 29);
  // From 29 February, seven days lead to 7 March.
  clock.advance(86400 * 7);
  EXPECT_EQ(clock.now().month, 3);
  EXPECT_EQ(clock.now().day, 7);
}

TEST(Clock, SetTimeAndDateThroughTheReading) {
  SimClock clock(CivilTime{2024, 1, 1, 10, 0, 0});
  ClockReading reading{};
  reading.year = 2000;
  reading.month = 3;
  reading.day = 1;
  reading.hour = 6;
  reading.minute = 7;
  reading.second = 8;
  setClockTime(clock, reading);
  EXPECT_EQ(clock.now().day, 1);
  EXPECT_EQ(clock.now().year, 2024);  // the date stays
  EXPECT_EQ(clock.now().hour, 6);
  // Setting the date must keep the time set before it, 06:07:08. The weekday in the reading is
  // still 0 and is not passed on; readClock works out 3 from the date.
  setClockDate(clock, reading);
  ClockReading back{};
  readClock(clock, back);
  EXPECT_EQ(std::int16_t{back.year}, 2000);
  EXPECT_EQ(back.weekday, 3);
  EXPECT_EQ(back.minute, 7);
  EXPECT_EQ(back.second, 8);
  // 2001 is no leap year. A refused value must leave the clock unchanged, as the year check below
  // confirms.
  EXPECT_FALSE(clock.setDate(2001, 2, 29));
  EXPECT_FALSE(clock.setTime(24, 0, 0));
  EXPECT_EQ(clock.now().year, 2000);
}

TEST(Clock, LinuxClockWithoutPermissionKeepsAnOffset) {
  LinuxClock clock(false);
  EXPECT_FALSE(clock.offsetOnly());
  const CivilTime before = clock.now();
  // Five hours on, wrapping past midnight (22 becomes 3), is never the current hour, so the offset
  // cannot come out as 0.
  const int targetHour = (before.hour + 5) % 24;
  ASSERT_TRUE(clock.setTime(targetHour, 30, 0));
  const CivilTime after = clock.now();
  EXPECT_EQ(after.hour, targetHour);
  EXPECT_EQ(after.minute, 30);
  // Leaves room for the seconds that may pass between setting and reading.
  EXPECT_LE(after.second, 2);
  EXPECT_NE(clock.offsetSeconds(), 0);
  EXPECT_TRUE(clock.offsetOnly());
  ASSERT_TRUE(clock.setDate(2030, 6, 15));
  EXPECT_EQ(clock.now().year, 2030);
  EXPECT_EQ(clock.now().month, 6);
  EXPECT_EQ(clock.now().day, 15);
  EXPECT_EQ(clock.now().hour, targetHour);
}

}  // namespace
}  // namespace dimoria::platform
