/*
 * Checks the timer line operations against a table and a set of cue numbers held in memory, with
 * no screen or clock. Each test starts from 128 free lines, puts some into use, calls one or more
 * operations and compares the fields afterwards. The last tests join the drawn cells into one
 * string, so that the text, its width and the cursor positions are checked against each other.
 */
#include "control/timer_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/cue_line.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::control {
namespace {

using data::TimerEntry;

// Builds a start time in tenths of a second: 23:59:59 is 828000 + 35400 + 590 = 863990.
std::int32_t hms(int h, int m, int s) { return h * 36000 + m * 600 + s * 10; }

class TimerLinesTest : public ::testing::Test {
 protected:
  // Zeroing each entry before the two -1 values gives the fields and any padding a known content,
  // which the memcmp checks further down compare byte for byte. Both -1 values are needed: `days`
  // makes the line free, `program` makes it one without a program.
  void SetUp() override {
    for (auto& line : timers) {
      std::memset(&line, 0, sizeof line);
      line.days = -1;
      line.program = -1;
    }
    std::memset(&numbers, 0, sizeof numbers);
  }
  // Puts line i into use and returns a reference into the table, so a test can set further fields
  // and see later edits through it. Fields not named here keep their earlier value.
  TimerEntry& use(int i, int days, std::int32_t time, int program = -1) {
    timers[i].days = static_cast<std::int16_t>(days);
    timers[i].startTime = time;
    timers[i].program = static_cast<std::int16_t>(program);
    return timers[i];
  }
  // These readers return copies, so the EXPECT macros need no reference to a field of the table.
  int days(int i) const { return timers[i].days; }
  std::int32_t time(int i) const { return timers[i].startTime; }
  int program(int i) const { return timers[i].program; }

  // Joins the cells in drawing order. The text is CP932, where a double-width character takes two
  // bytes, so byte offsets in the result equal screen columns.
  std::string drawn(const TimerEntry& line, bool highlight) {
    std::string s;
    for (const auto& cell : timerLineCells(line, highlight, numbers)) s += cell.text;
    return s;
  }

  TimerEntry timers[data::kTimerLines];
  data::CueNumberTable numbers;
};

// Both 0x7F lines move to the front although 0x7F is the largest mask, and 7:00 goes before 9:00
// among them. Mask 1 then precedes mask 2 in spite of the order of entry.
TEST_F(TimerLinesTest, SortPutsEveryDayFirstThenByDayMaskThenTime) {
  use(0, 1 << 1, hms(10, 0, 0));
  use(1, 0x7F, hms(9, 0, 0));
  use(2, 1 << 0, hms(8, 0, 0));
  use(3, 0x7F, hms(7, 0, 0));
  sortTimerTable(timers);
  const int wantDays[] = {0x7F, 0x7F, 1, 2};
  const std::int32_t wantTime[] = {hms(7, 0, 0), hms(9, 0, 0), hms(8, 0, 0), hms(10, 0, 0)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(days(i), wantDays[i]) << i;
    EXPECT_EQ(time(i), wantTime[i]) << i;
  }
  EXPECT_EQ(days(4), -1);
}

TEST_F(TimerLinesTest, SortPutsNoTimeFirstAndStopsAtFirstFreeLine) {
  use(0, 4, hms(1, 0, 0));
  use(1, 4, data::kNoTime);
  use(2, 0, hms(2, 0, 0));  // no day: mask 0 sorts before 4
  // Beyond the first free line: neither sorted nor moved.
  use(4, 0x7F, 0);
  sortTimerTable(timers);
  EXPECT_EQ(days(0), 0);
  EXPECT_EQ(time(1), data::kNoTime);
  EXPECT_EQ(time(2), hms(1, 0, 0));
  EXPECT_EQ(days(3), -1);
  EXPECT_EQ(days(4), 0x7F);
  EXPECT_EQ(timerLinesInUse(timers), 3);
}

// Column c stands for bit c of the mask, so Wednesday is column 3 and 0x7F without 0x08 is 0x77.
TEST_F(TimerLinesTest, DayKeys) {
  TimerEntry& line = timers[0];
  // F3 then F2 on Wednesday: every day but Wednesday.
  ASSERT_TRUE(timerFieldKey(line, 3, ui::fKey(3), line.days, 0));
  ASSERT_TRUE(timerFieldKey(line, 3, ui::fKey(2), line.days, 0));
  EXPECT_EQ(days(0), 0x77);
  // Setting a day that is already set changes nothing, but the key still counts as used.
  ASSERT_TRUE(timerFieldKey(line, 0, ui::fKey(1), line.days, 0));
  EXPECT_EQ(days(0), 0x77);
  ASSERT_TRUE(timerFieldKey(line, 3, ui::fKey(1), line.days, 0));
  EXPECT_EQ(days(0), 0x7F);
  ASSERT_TRUE(timerFieldKey(line, 6, ui::fKey(4), line.days, 0));
  EXPECT_EQ(days(0), 0);

  // On a free line F2 brings the line into use with no day, F1 with one.
  TimerEntry& free1 = timers[1];
  ASSERT_TRUE(timerFieldKey(free1, 2, ui::fKey(2), free1.days, 0));
  EXPECT_EQ(days(1), 0);
  TimerEntry& free2 = timers[2];
  ASSERT_TRUE(timerFieldKey(free2, 2, ui::fKey(1), free2.days, 0));
  EXPECT_EQ(days(2), 4);
  // F1 uses the days of the pass start, not what an earlier key set.
  ASSERT_TRUE(timerFieldKey(free2, 5, ui::fKey(1), -1, 0));
  // The line held 4 from the key before, but the days passed in are -1, so only bit 5 is left
  // instead of 4 | 32.
  EXPECT_EQ(days(2), 1 << 5);
}

TEST_F(TimerLinesTest, FieldKeysOutsideTheDayColumns) {
  TimerEntry& line = use(0, 1, hms(9, 0, 0), 2);
  line.mode = data::RunRepeat;
  EXPECT_TRUE(timerFieldKey(line, 8, ui::fKey(1), line.days, 40));
  EXPECT_EQ(time(0), data::kNoTime);
  EXPECT_TRUE(timerFieldKey(line, 11, ui::fKey(1), line.days, 40));
  // Adding 0 hands EXPECT_EQ a temporary value, as the macro binds its arguments by reference.
  EXPECT_EQ(line.mode + 0, data::RunOnce);
  EXPECT_TRUE(timerFieldKey(line, 12, ui::fKey(2), line.days, 40));
  EXPECT_EQ(line.mode + 0, data::RunRepeat);
  EXPECT_TRUE(timerFieldKey(line, 14, ui::fKey(1), line.days, 40));
  // 40 program lines put the end at index 39.
  EXPECT_EQ(line.endLine + 0, 39);
  EXPECT_TRUE(timerFieldKey(line, 15, ui::fKey(1), line.days, 40));
  EXPECT_EQ(line.flags + 0, data::kFlagSolo);
  EXPECT_TRUE(timerFieldKey(line, 15, ui::kKeyDelete, line.days, 40));
  EXPECT_EQ(line.flags + 0, 0);
  EXPECT_TRUE(timerFieldKey(line, 10, ui::kKeyDelete, line.days, 40));
  EXPECT_EQ(program(0), -1);
  // Keys without a meaning in a column change nothing.
  const TimerEntry before = line;
  // One column each from the time, the program and the two cue numbers; none of them gives F2 or
  // F3 a meaning.
  for (int column : {7, 10, 13, 14}) {
    EXPECT_FALSE(timerFieldKey(line, column, ui::fKey(2), line.days, 40)) << column;
    EXPECT_FALSE(timerFieldKey(line, column, ui::fKey(3), line.days, 40)) << column;
  }
  EXPECT_FALSE(timerFieldKey(line, 0, ui::kKeyDelete, line.days, 40));
  EXPECT_EQ(std::memcmp(&before, &line, sizeof line), 0);
}

// The line with hour 2 goes and hours 3 and 4 move up one place. Index 4 is then free, so deleting
// it is refused and the count stays at 4.
TEST_F(TimerLinesTest, DeleteMovesLaterLinesUp) {
  for (int i = 0; i < 5; ++i) use(i, 1, hms(i, 0, 0));
  ASSERT_TRUE(deleteTimerLine(timers, 2));
  EXPECT_EQ(timerLinesInUse(timers), 4);
  const std::int32_t want[] = {hms(0, 0, 0), hms(1, 0, 0), hms(3, 0, 0), hms(4, 0, 0)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(time(i), want[i]) << i;
  EXPECT_FALSE(deleteTimerLine(timers, 4));  // free line
  EXPECT_EQ(timerLinesInUse(timers), 4);
}

// There is no line below 127 to move up, so the line must be emptied by the clear alone. The -1 in
// `program` shows that more than `days` is reset.
TEST_F(TimerLinesTest, DeleteOnLastLineClearsIt) {
  for (int i = 0; i < data::kTimerLines; ++i) use(i, 1, hms(0, 0, i % 60));
  ASSERT_TRUE(deleteTimerLine(timers, 127));
  EXPECT_EQ(days(127), -1);
  EXPECT_EQ(program(127), -1);
  EXPECT_EQ(timerLinesInUse(timers), 127);
}

// Programs 0, 1, 2 become 0, none, 1, 2 after inserting at index 1. Index 4 is then the first free
// line, where nothing can be inserted.
TEST_F(TimerLinesTest, InsertShiftsDownAndRefusesOnAFullTable) {
  for (int i = 0; i < 3; ++i) use(i, 1, hms(i, 0, 0), i);
  ASSERT_EQ(insertTimerLine(timers, 1), InsertResult::Inserted);
  EXPECT_EQ(timerLinesInUse(timers), 4);
  EXPECT_EQ(days(1), 0);
  EXPECT_EQ(program(1), -1);
  EXPECT_EQ(time(1), 0);
  EXPECT_EQ(program(2), 1);
  EXPECT_EQ(program(3), 2);
  EXPECT_EQ(insertTimerLine(timers, 4), InsertResult::NotInUse);
  EXPECT_EQ(timerLinesInUse(timers), 4);

  for (int i = 0; i < data::kTimerLines; ++i) use(i, 1, hms(0, i % 60, 0), i % 16);
  // A time no other line has makes the loss of the last line show up in the comparison.
  timers[127].startTime = hms(23, 59, 59);
  TimerEntry copy[data::kTimerLines];
  std::memcpy(copy, timers, sizeof timers);
  EXPECT_EQ(insertTimerLine(timers, 0), InsertResult::TableFull);
  EXPECT_EQ(insertTimerLine(timers, 127), InsertResult::TableFull);
  EXPECT_EQ(std::memcmp(copy, timers, sizeof timers), 0);
}

// Only two lines are in use, but the move would still push one entry off the end, so a test of the
// line count alone would not be enough.
TEST_F(TimerLinesTest, InsertRefusedWhenAStrayLineSitsAt127) {
  // A file may hold a line in use after a free one; it must not be lost.
  use(0, 1, 0);
  use(127, 2, 0);
  EXPECT_EQ(insertTimerLine(timers, 0), InsertResult::TableFull);
  EXPECT_EQ(days(127), 2);
}

// Follows one line from free to chosen program to changed range. Program 3 as typed is index 2,
// whose first five cue numbers are filled in below.
TEST_F(TimerLinesTest, ProgramAndCueNumbers) {
  TimerEntry& line = timers[0];
  bringIntoUse(line);
  acceptProgram(line, 3, true, 5);
  EXPECT_EQ(program(0), 2);
  EXPECT_EQ(time(0), 0);
  EXPECT_EQ(line.topLine + 0, 0);
  EXPECT_EQ(line.endLine + 0, 4);
  EXPECT_EQ(line.mode + 0, data::RunOnce);

  const std::uint16_t cues[] = {10, 20, 123, 124, 500};
  for (int k = 0; k < 5; ++k) numbers.numbers[2][k] = cues[k];
  numbers.numbers[2][5] = 600;  // beyond the program's lines

  EXPECT_EQ(cueTenths(12.3), 123);
  EXPECT_EQ(cueTenths(0.1), 1);
  EXPECT_TRUE(acceptTopCue(line, cueTenths(12.3), numbers, 5));
  EXPECT_EQ(line.topLine + 0, 2);
  struct Case {
    double value;
    bool top;
    bool accepted;
    int topAfter;
    int endAfter;
  };
  // The cases build on each other: each starts from the range the one before left, so their order
  // matters. The line enters with top 2 and end 4; 12.4 at index 3 lowers the end to 3, after
  // which 12.3 at index 2 is refused as an end because it equals the top.
  const Case cases[] = {
      {50.0, true, false, 2, 4},                              // top must stay below the end
      {60.0, true, false, 2, 4},                              // number beyond the program
      {7.0, true, false, 2, 4},                               // no line carries it
      {12.4, false, true, 2, 3}, {12.3, false, false, 2, 3},  // end must stay above the top
      {1.0, true, true, 0, 3},   {99999.0, false, false, 0, 3},
  };
  for (const Case& c : cases) {
    const bool ok = c.top ? acceptTopCue(line, cueTenths(c.value), numbers, 5)
                          : acceptEndCue(line, cueTenths(c.value), numbers, 5);
    EXPECT_EQ(ok, c.accepted) << c.value;
    EXPECT_EQ(line.topLine + 0, c.topAfter) << c.value;
    EXPECT_EQ(line.endLine + 0, c.endAfter) << c.value;
  }
  // A line already in use keeps its time when a program is chosen.
  line.startTime = hms(5, 0, 0);
  acceptProgram(line, 1, false, 0);
  EXPECT_EQ(time(0), hms(5, 0, 0));
  // A program without lines gives the end 0 - 1 = -1.
  EXPECT_EQ(line.endLine + 0, -1);
}

TEST_F(TimerLinesTest, TimeParts) {
  const TimeParts t = splitStartTime(863990);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(joinTimeParts(t), 863990);
  // A line without a time splits to all zeros, so joining gives midnight and not the no-time value
  // back.
  const TimeParts none = splitStartTime(data::kNoTime);
  EXPECT_EQ(joinTimeParts(none), 0);
}

TEST_F(TimerLinesTest, DrawnLine) {
  // The free-line text is 7 * 3 + 8 = 29 characters, and 37 blanks bring it to 66.
  EXPECT_EQ(drawn(timers[0], true),
            std::string(".. .. .. .. .. .. .. __ __ __") + std::string(37, ' '));

  data::setDefaultCueNumbers(numbers, 0);
  numbers.numbers[0][1] = 123;
  TimerEntry& line = use(0, 0x41, hms(23, 59, 59), 0);
  line.topLine = 1;
  // An end line for which the drawn text shows dashes in place of a number, still six columns
  // wide.
  line.endLine = 600;
  line.mode = data::RunRepeat;
  line.flags = data::kFlagSolo;
  // 0x41 is bits 0 and 6, so the first and the last day read ON.
  const std::string want = std::string("ON -- -- -- -- -- ON 23:59:59 ") + "  1 " +
                           platform::sjis("内ｸﾛｯｸ 繰返し") + "   12.3 ----.  " + " ON ";
  EXPECT_EQ(drawn(line, true), want);
  EXPECT_EQ(want.size(), 66u);

  TimerEntry& bare = use(1, 0, data::kNoTime);
  EXPECT_EQ(drawn(bare, false),
            "-- -- -- -- -- -- -- XX:XX:XX  __ ______ ______ ______ ______  __ ");
  // Without highlight, and with neither program nor solo, every cell has colour 1.
  for (const auto& cell : timerLineCells(bare, false, numbers)) EXPECT_EQ(cell.colour, 1);
  const auto lit = timerLineCells(line, true, numbers);
  // Cells 0 to 6 are the days, so 0 is a day that is set, 1 a day that is not, and 7 the time.
  EXPECT_EQ(lit[0].colour, 14);
  EXPECT_EQ(lit[1].colour, 11);
  EXPECT_EQ(lit[7].colour, 15);
}

// Reads the drawn row at the cursor positions, which fails when a cell width changes without the
// column table. Program index 15 is drawn as 16.
TEST_F(TimerLinesTest, ColumnsMatchTheDrawnLine) {
  TimerEntry& line = use(0, 0x7F, hms(12, 34, 56), 15);
  const std::string s = drawn(line, true);
  EXPECT_EQ(s.substr(timerColumn(7).position, 2), "12");
  EXPECT_EQ(s.substr(timerColumn(8).position, 2), "34");
  EXPECT_EQ(s.substr(timerColumn(9).position, 2), "56");
  EXPECT_EQ(s.substr(timerColumn(10).position, 2), "16");
  EXPECT_EQ(s.substr(timerColumn(11).position, 2), platform::sjis("内"));
  // Starting one column early also checks the blank that separates the solo mark from the end cue
  // number.
  EXPECT_EQ(s.substr(timerColumn(15).position - 1, 3), " __");
}

}  // namespace
}  // namespace dimoria::control
