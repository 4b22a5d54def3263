// Editing operations on the TimerTable as the weekly timer editor applies
// them: insertion, deletion, sorting, the function keys on a field, the
// values accepted from the field editor, and the cells of one drawn line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/weekly_timer.h"
#include "data/records.h"

namespace dimoria::control {

constexpr int kTimerColumns = 16;

// A cursor column of the editor: its place in the list row, its cursor
// width and the menu bar shown while the cursor is in it (UTF-8).
struct TimerColumn {
  int position;
  int width;
  const char* menuBar;
};
const TimerColumn& timerColumn(int column);

// Lines in use: the index of the first free line, or 128.
int timerLinesInUse(const TimerTable& timers);

// Exchange sort of the lines in use: every-day lines first, then by day
// mask, each group by time (a line without time first).
void sortTimerTable(TimerTable& timers);

enum class InsertResult {
  NotInUse,   // a free line: nothing happens
  TableFull,  // line 127 is in use: refused, nothing moves
  Inserted,
};
// Moves lines L to 126 down and puts a cleared line in use (no day) at L.
InsertResult insertTimerLine(TimerTable& timers, int line);
// Moves lines L + 1 to 127 up and clears line 127; false on a free line.
bool deleteTimerLine(TimerTable& timers, int line);

// F1 to F4 and Del on a column of one line. `daysAtPass` is the line's
// `days` at the start of the editor's pass, `programLines` the number of
// lines of the line's program. True when the key has a meaning there.
bool timerFieldKey(data::TimerEntry& line, int column, std::uint16_t key, std::int16_t daysAtPass,
                   int programLines);

// A digit on a free line brings it into use with no day.
void bringIntoUse(data::TimerEntry& line);

// A program number typed 1 to 16: sets program, range and mode. `wasFree`
// is whether the line was free before the key.
void acceptProgram(data::TimerEntry& line, int typed, bool wasFree, int programLines);

// The line index of program p that carries a cue number (tenths), or -1.
int cueLineOf(const data::CueNumberTable& numbers, int program, long tenths, int programLines);
// A typed cue number with one decimal in tenths: floor(value × 10).
long cueTenths(double value);
// A typed top or end cue number in tenths. False, and the line unchanged,
// when no line carries it or it breaks top < end.
bool acceptTopCue(data::TimerEntry& line, long tenths, const data::CueNumberTable& numbers,
                  int programLines);
bool acceptEndCue(data::TimerEntry& line, long tenths, const data::CueNumberTable& numbers,
                  int programLines);

// Time parts of a line's start time (no time counts as 00:00:00).
struct TimeParts {
  int hour, minute, second, tenth;
};
TimeParts splitStartTime(std::int32_t startTime);
std::int32_t joinTimeParts(const TimeParts& parts);

// One drawn piece of a timer line: CP932 text and its colour.
struct TimerCell {
  std::string text;
  int colour;
};
// The pieces of `drawTimerLine` (line, highlight), 66 columns in all.
std::vector<TimerCell> timerLineCells(const data::TimerEntry& line, bool highlight,
                                      const data::CueNumberTable& numbers);

}  // namespace dimoria::control
