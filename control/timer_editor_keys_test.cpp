/*
 * Drives timerEditorKey against an in-memory timer table, with scripted hooks standing in for the
 * operator. Each test sets the answers the hooks will give, presses keys through the fixture, then
 * checks the table, the returned result and what the hooks recorded. The fixture starts with a
 * table of free lines, and fill puts the first few into use.
 */
#include "control/timer_editor_keys.h"
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace dimoria::control {
namespace {

using data::TimerEntry;


// Puts a nonzero high byte above the character, so the tests also show that the dispatcher ignores
// it: '5' arrives as 0x0235.
std::uint16_t digitKey(char c) { return static_cast<std::uint16_t>(0x0200 + c); }

// Answers come from plain fields and calls are counted or logged. An empty program or cue, or
// acceptTime left false, plays an operator who abandons the entry.
struct ScriptedHooks : TimerEditorHooks {
  int lines = 12;
  std::optional<int> program;
  std::optional<long> cue;
  int timePart = -1;
  int timeValue = 0;
  bool acceptTime = false;
  bool confirm = false;
  int rangeErrors = 0;
  int fullMessages = 0;
  int questions = 0;
  std::vector<TimerHelpPage> help;
  std::vector<int> tests;
  std::vector<char> digits;

  // A free line carries program -1, and the default branch of the dispatcher asks for its line
  // count too, so -1 must give 0.
  int programLines(int p) override { return p == -1 ? 0 : lines; }
  bool editTimePart(int part, TimeParts& parts, char digit) override {
    digits.push_back(digit);
    timePart = part;
    if (!acceptTime) return false;
    int* fields[] = {&parts.hour, &parts.minute, &parts.second};
    *fields[part] = timeValue;
    return true;
  }
  std::optional<int> editProgram(char digit) override {
    digits.push_back(digit);
    return program;
  }
  std::optional<long> editCueNumber(int, char digit) override {
    digits.push_back(digit);
    return cue;
  }
  void showRangeError() override { ++rangeErrors; }
  void showTableFull() override { ++fullMessages; }
  bool confirmDelete() override {
    ++questions;
    return confirm;
  }
  void showHelp(TimerHelpPage page) override { help.push_back(page); }
  void testStart(int line) override { tests.push_back(line); }
};

class TimerEditorKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& line : timers) {
      std::memset(&line, 0, sizeof line);
      line.days = -1;
      line.program = -1;
    }
    std::memset(&numbers, 0, sizeof numbers);
  }
  // Takes days afresh before each key, as a new pass of the screen would, so a second press sees
  // what the first one left.
  TimerKeyResult press(int line, int column, std::uint16_t key) {
    const std::int16_t days = timers[line].days;
    return timerEditorKey(timers, numbers, line, column, key, days, hooks);
  }
  // Start times rise by 10 per line, which lets a test tell by its time which line has moved
  // where.
  void fill(int n) {
    for (int i = 0; i < n; ++i) {
      timers[i].days = 1;
      timers[i].startTime = i * 10;
    }
  }
  int days(int i) const { return timers[i].days; }

  TimerEntry timers[data::kTimerLines];
  data::CueNumberTable numbers;
  ScriptedHooks hooks;
};

TEST_F(TimerEditorKeysTest, DigitOnTheFirstFreeLineBringsItIntoUse) {
  fill(2);
  EXPECT_EQ(press(2, 0, digitKey('5')), TimerKeyResult::Redraw);
  EXPECT_EQ(days(2), 0);
  EXPECT_EQ(timerLinesInUse(timers), 3);
  EXPECT_TRUE(hooks.digits.empty());  // a day column has no field
}

TEST_F(TimerEditorKeysTest, WeekdayKeysThroughTheDispatcher) {
  press(0, 3, ui::fKey(3));
  press(0, 3, ui::fKey(2));
  // 0x77 is the seven day bits 0x7F without bit 3, the bit numbered like the cursor column.
  EXPECT_EQ(days(0), 0x77);
}

TEST_F(TimerEditorKeysTest, TimePartEditOnAFreeLine) {
  hooks.acceptTime = true;
  hooks.timeValue = 30;
  EXPECT_EQ(press(0, 8, digitKey('3')), TimerKeyResult::MoveRight);
  EXPECT_EQ(hooks.timePart, 1);
  EXPECT_EQ(hooks.digits, (std::vector<char>{'3'}));
  const std::int32_t t = timers[0].startTime;
  // Times are in tenths of a second: 30 minutes are 30 * 60 * 10 = 18000.
  EXPECT_EQ(t, 30 * 600);

  // A line without time starts the edit from 00:00:00 and stays there when
  // the edit is left.
  timers[0].startTime = data::kNoTime;
  hooks.acceptTime = false;
  EXPECT_EQ(press(0, 7, digitKey('1')), TimerKeyResult::Redraw);
  const std::int32_t after = timers[0].startTime;
  EXPECT_EQ(after, 0);
}

TEST_F(TimerEditorKeysTest, ProgramDigitSetsProgramRangeAndTime) {
  hooks.program = 4;
  hooks.lines = 20;
  EXPECT_EQ(press(0, 10, digitKey('4')), TimerKeyResult::MoveRight);
  const TimerEntry& e = timers[0];
  // Adding 0 makes a temporary, so the macro binds its reference to a copy and not to the field
  // inside the record.
  EXPECT_EQ(e.days + 0, 0);
  EXPECT_EQ(e.startTime + 0, 0);
  EXPECT_EQ(e.program + 0, 3);
  EXPECT_EQ(e.topLine + 0, 0);
  // The range covers the whole program: 20 lines end at index 19.
  EXPECT_EQ(e.endLine + 0, 19);
  // An abandoned entry must leave the program stored before, 3, in place.
  hooks.program.reset();
  EXPECT_EQ(press(0, 10, digitKey('7')), TimerKeyResult::Redraw);
  const std::int16_t program = timers[0].program;
  EXPECT_EQ(program, 3);
}

TEST_F(TimerEditorKeysTest, TypedTopCueSelectsItsLine) {
  fill(1);
  timers[0].program = 0;
  timers[0].endLine = 5;
  const std::uint16_t cues[] = {10, 20, 123, 130, 140, 150};
  for (int k = 0; k < 6; ++k) numbers.numbers[0][k] = cues[k];
  // The table holds cue numbers times ten, so 12.3 is looked up as 123 and found at index 2.
  hooks.cue = cueTenths(12.3);
  EXPECT_EQ(press(0, 13, digitKey('1')), TimerKeyResult::MoveRight);
  EXPECT_EQ(timers[0].topLine + 0, 2);
  // No line of the program has cue 777, so the end line stays at 5 and the range error is shown
  // once.
  hooks.cue = 777;
  EXPECT_EQ(press(0, 14, digitKey('7')), TimerKeyResult::Redraw);
  EXPECT_EQ(hooks.rangeErrors, 1);
  EXPECT_EQ(timers[0].endLine + 0, 5);
}

TEST_F(TimerEditorKeysTest, InsertOnAFullTableIsRefusedWithAMessage) {
  fill(data::kTimerLines);
  TimerEntry copy[data::kTimerLines];
  std::memcpy(copy, timers, sizeof timers);
  press(5, 0, ui::fKey(9));
  EXPECT_EQ(hooks.fullMessages, 1);
  // The whole table is compared byte for byte, so a shifted line would show up even though the
  // message appeared.
  EXPECT_EQ(std::memcmp(copy, timers, sizeof timers), 0);
}

TEST_F(TimerEditorKeysTest, DeleteAsksOnlyOnALineInUse) {
  fill(5);
  press(5, 0, ui::fKey(10));
  EXPECT_EQ(hooks.questions, 0);
  press(2, 0, ui::fKey(10));
  EXPECT_EQ(hooks.questions, 1);
  EXPECT_EQ(timerLinesInUse(timers), 5);
  hooks.confirm = true;
  press(2, 0, ui::fKey(10));
  EXPECT_EQ(timerLinesInUse(timers), 4);
  const std::int32_t t = timers[2].startTime;
  EXPECT_EQ(t, 30);
}

TEST_F(TimerEditorKeysTest, SortOnlyFromTheDayAndTimeColumns) {
  timers[0].days = 2;
  timers[1].days = 0x7F;
  // Column 10 lies just past the time columns and column 9 is the last of them, so the two presses
  // test both sides of the limit.
  press(0, 10, ui::fKey(5));
  EXPECT_EQ(days(0), 2);
  press(0, 9, ui::fKey(5));
  EXPECT_EQ(days(0), 0x7F);
}

TEST_F(TimerEditorKeysTest, HelpPagesTestAndLeave) {
  for (int column = 0; column < kTimerColumns; ++column) press(0, column, ui::kKeyTab);
  // Twelve pages are expected, for columns 0 to 11; Tab in a later column must add none.
  std::vector<TimerHelpPage> want(7, TimerHelpPage::Days);
  want.insert(want.end(), 3, TimerHelpPage::Time);
  want.push_back(TimerHelpPage::Program);
  want.push_back(TimerHelpPage::Kind);
  EXPECT_EQ(hooks.help, want);
  press(3, 12, ui::fKey(7));
  EXPECT_EQ(hooks.tests, (std::vector<int>{3}));
  EXPECT_EQ(press(0, 0, ui::kKeyEsc), TimerKeyResult::Leave);
}

}  // namespace
}  // namespace dimoria::control
