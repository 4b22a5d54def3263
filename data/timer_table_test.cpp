/*
 * Pins down the timer table's rules: where counting stops, the exact bytes of cleared records, the
 * sort order and the time and text conversions. Records are built from cleared lines, so fields a
 * test does not set have known values.
 */
#include "data/timer_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/system/sim_clock.h"
#include "platform/text/sjis.h"

namespace dimoria::data {
namespace {

TimerEntry line(std::int16_t days, std::int32_t start, std::int16_t program = 0) {
  TimerEntry t;
  clearTimerLine(t);
  t.days = days;
  t.startTime = start;
  t.program = program;
  return t;
}

TEST(TimerTable, CountStopsAtTheFirstFreeLine) {
  TimerEntry timers[kTimerLines];
  // The local array starts with indeterminate contents, so each line is made free before the count
  // means anything.
  for (auto& t : timers) clearTimerLine(t);
  EXPECT_EQ(countTimerLines(timers), 0);
  timers[0] = line(0x7F, 0);
  timers[1] = line(0, 0);  // in use, runs on no day
  timers[3] = line(1, 0);  // after a free line: not counted
  EXPECT_EQ(countTimerLines(timers), 2);
  // With no free line left the loop runs to the end and the count is the table size.
  for (auto& t : timers) t = line(2, 0);
  EXPECT_EQ(countTimerLines(timers), 128);
}

TEST(TimerTable, ClearedValues) {
  TimerEntry t;
  // The 0x5A fill makes a field that clearing missed show up in the byte comparison.
  std::memset(&t, 0x5A, sizeof t);
  clearTimerLine(t);
  // Bytes 0 and 1 are days, 2 to 5 startTime, 6 and 7 program; the initialiser zeroes the
  // remaining bytes.
  unsigned char expected[26] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(&t, expected, sizeof t), 0);
  ContactInput c;
  std::memset(&c, 0x5A, sizeof c);
  clearContact(c);
  unsigned char expectedContact[20] = {0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(&c, expectedContact, sizeof c), 0);
}

TEST(TimerTable, SortOrder) {
  const struct {
    TimerEntry i, j;
    bool jFirst;
  } cases[] = {
      {line(3, 500), line(3, 400), true},  // same days: by time
      {line(3, 400), line(3, 500), false},
      {line(3, 400), line(3, 400), false},
      {line(3, 0), line(3, -1), true},      // no time comes first
      {line(1, 0), line(0x7F, 900), true},  // every day first
      {line(0x7F, 0), line(1, 0), false},
      {line(5, 0), line(2, 0), true},  // then by the mask as a number
      {line(2, 0), line(5, 0), false},
      {line(0, 0), line(1, 0), false},
  };
  for (const auto& c : cases) {
    // The braces copy the packed fields into temporaries, since a reference cannot bind to a
    // packed field.
    EXPECT_EQ(timerLineBefore(c.i, c.j), c.jFirst)
        << std::int16_t{c.i.days} << "/" << std::int32_t{c.i.startTime} << " vs "
        << std::int16_t{c.j.days} << "/" << std::int32_t{c.j.startTime};
  }

  TimerEntry timers[kTimerLines];
  for (auto& t : timers) clearTimerLine(t);
  timers[0] = line(4, 100, 1);
  timers[1] = line(0x7F, 300, 2);
  timers[2] = line(2, 50, 3);
  timers[3] = line(0x7F, -1, 4);
  timers[4] = line(4, 20, 5);
  timers[6] = line(1, 0, 6);  // behind a free line: stays where it is
  sortTimerTable(timers);
  // Program numbers tell the lines apart. Every-day lines lead, with no time (4) before 300 (2);
  // mask 2 follows (3), then mask 4 at 20 (5) and at 100 (1). The free line at index 5 shows -1,
  // and program 6 behind it has not moved.
  const int order[] = {4, 2, 3, 5, 1, -1, 6};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(std::int16_t{timers[k].program}, order[k]) << k;
}

TEST(TimerTable, TimeOfDay) {
  EXPECT_EQ(timeOfDay(23, 59, 59, 0), 863990);
  EXPECT_EQ(timeOfDay(23, 59, 59, 9), kLastTimeOfDay);
  const TimeParts parts = splitTimeOfDay(timeOfDay(12, 34, 56, 7));
  EXPECT_EQ(parts.hours, 12);
  EXPECT_EQ(parts.minutes, 34);
  EXPECT_EQ(parts.seconds, 56);
  EXPECT_EQ(parts.tenths, 7);
  platform::ClockReading reading{};
  reading.hour = 1;
  reading.minute = 2;
  reading.second = 3;
  // The tenth is still zero from the initialiser: 36000 + 1200 + 30 = 37230.
  EXPECT_EQ(timeOfDay(reading), 37230);

  platform::SimClock clock(platform::CivilTime{2024, 1, 1, 7, 8, 9});
  EXPECT_EQ(nowToWholeSecond(clock), timeOfDay(7, 8, 9, 0));

  EXPECT_EQ(timeOfDayText(863990), "23:59:59");
  EXPECT_EQ(timeOfDayText(0), "00:00:00");
  // The last tenth of the day is cut off, not rounded up to 24:00:00.
  EXPECT_EQ(timeOfDayText(kLastTimeOfDay), "23:59:59");
  EXPECT_EQ(timeOfDayText(-1), "XX:XX:XX");
}

TEST(TimerTable, DayNamesAndRunModes) {
  const char* utf8[] = {"日", "月", "火", "水", "木", "金", "土"};
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(std::string(dayName(d)), platform::sjis(utf8[d])) << d;
    // A length of 2 proves the NUL directly after the double-byte character.
    EXPECT_EQ(std::strlen(dayName(d)), 2u);
  }
  EXPECT_STREQ(dayName(7), "");
  EXPECT_STREQ(dayName(-1), "");
  EXPECT_EQ(runModeText(RunOnce), platform::sjis("一回"));
  EXPECT_EQ(runModeText(RunRepeat), platform::sjis("繰返し"));
  // Mode 2 is neither once nor repeat, so it has no text.
  EXPECT_EQ(runModeText(2), "");
}

}  // namespace
}  // namespace dimoria::data
