/*
 * Edits the lines of a timer table in place, converts their start times and turns one line into
 * coloured text. A line is free when its `days` is -1, and inserting or deleting shifts whole
 * entries so that no gap opens between the lines in use. The cue operations look a typed number up
 * among the program's lines and leave the entry alone when it does not fit. The column table and
 * the drawn cells describe the same 66-column row, so a change of width in one needs the same
 * change in the other.
 */
#include "control/timer_lines.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/cue_line.h"
#include "data/timer_table.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::control {

using data::kTimerLines;
using data::TimerEntry;

namespace {

const char* const kDayBar = "セット|クリア| 全ｾｯﾄ| 全ｸﾘｱ|ソート|$テスト|$行挿入|行削除";
const char* const kTimeBar = "無条件|$$$ソート|$テスト|$行挿入|行削除";

// Indexed by cursor column: 0 to 6 are the days, 7 to 9 hour, minute and second, 10 the program,
// 12 the mode, 13 and 14 top and end, 15 solo. The positions follow the cells of `timerLineCells`:
// seven days of 3 columns end at 21, the time takes 9, and one blank puts the program number at
// 31.
const TimerColumn kColumns[kTimerColumns] = {
    {0, 2, kDayBar},
    {3, 2, kDayBar},
    {6, 2, kDayBar},
    {9, 2, kDayBar},
    {12, 2, kDayBar},
    {15, 2, kDayBar},
    {18, 2, kDayBar},
    {21, 2, kTimeBar},
    {24, 2, kTimeBar},
    {27, 2, kTimeBar},
    {31, 2, "$$$$$$テスト|$行挿入|行削除"},
    {34, 6, "内ｸﾛｯｸ|$$$$$テスト|$行挿入|行削除"},
    {41, 6, " 一回|繰返し|$$$$テスト|$行挿入|行削除"},
    {48, 6, "$$$$$$テスト|$行挿入|行削除"},
    {55, 6, " 最後|$$$$$テスト|$行挿入|行削除"},
    {63, 2, " ＯＮ| 解除"},
};

}  // namespace

const TimerColumn& timerColumn(int column) {
  if (column < 0 || column >= kTimerColumns) return kColumns[0];
  return kColumns[column];
}

int timerLinesInUse(const TimerTable& timers) { return data::countTimerLines(timers); }

void sortTimerTable(TimerTable& timers) { data::sortTimerTable(timers); }

InsertResult insertTimerLine(TimerTable& timers, int line) {
  if (line < 0 || line >= kTimerLines || timers[line].days == -1) {
    return InsertResult::NotInUse;
  }
  // Moving down would overwrite line 127; a table that cannot grow refuses.
  if (timers[kTimerLines - 1].days != -1) return InsertResult::TableFull;
  std::memmove(&timers[line + 1], &timers[line],
               sizeof(TimerEntry) * static_cast<std::size_t>(kTimerLines - 1 - line));
  data::clearTimerLine(timers[line]);
  // Clearing leaves `days` at -1, which would end the lines in use here and hide the later ones; 0
  // means in use with no day.
  timers[line].days = 0;
  return InsertResult::Inserted;
}

bool deleteTimerLine(TimerTable& timers, int line) {
  if (line < 0 || line >= kTimerLines || timers[line].days == -1) return false;
  std::memmove(&timers[line], &timers[line + 1],
               sizeof(TimerEntry) * static_cast<std::size_t>(kTimerLines - 1 - line));
  data::clearTimerLine(timers[kTimerLines - 1]);
  return true;
}

bool timerFieldKey(TimerEntry& line, int column, std::uint16_t key, std::int16_t daysAtPass,
                   int programLines) {
  // -1 has every bit set, so a free line must count as no days before one bit is added or removed.
  const int d = daysAtPass == -1 ? 0 : daysAtPass;
  const bool dayColumn = column >= 0 && column <= 6;
  switch (key) {
    case ui::fKey(1):
      if (dayColumn) {
        // Column 1 with 0x05 at the start of the pass gives 0x05 | 0x02 = 0x07.
        line.days = static_cast<std::int16_t>(d | (1 << column));
      } else if (column >= 7 && column <= 9) {
        line.startTime = data::kNoTime;
      } else if (column == 11 || column == 12) {
        line.mode = data::RunOnce;
      } else if (column == 14) {
        line.endLine = static_cast<std::int16_t>(programLines - 1);
      } else if (column == 15) {
        line.flags = static_cast<std::int16_t>(line.flags | data::kFlagSolo);
      } else {
        return false;
      }
      return true;
    case ui::fKey(2):
      if (dayColumn) {
        // On a free line this stores 0, which also brings it into use.
        line.days = static_cast<std::int16_t>((d & ~(1 << column)) & 0x7F);
      } else if (column == 12) {
        line.mode = data::RunRepeat;
      } else if (column == 15) {
        line.flags = static_cast<std::int16_t>(line.flags & ~data::kFlagSolo);
      } else {
        return false;
      }
      return true;
    case ui::fKey(3):
      if (!dayColumn) return false;
      line.days = 0x7F;
      return true;
    case ui::fKey(4):
      if (!dayColumn) return false;
      line.days = 0;
      return true;
    case ui::kKeyDelete:
      if (column == 10) {
        line.program = -1;
      } else if (column == 15) {
        line.flags = static_cast<std::int16_t>(line.flags & ~data::kFlagSolo);
      } else {
        return false;
      }
      return true;
    default: return false;
  }
}

void bringIntoUse(TimerEntry& line) {
  if (line.days == -1) line.days = 0;
}

void acceptProgram(TimerEntry& line, int typed, bool wasFree, int programLines) {
  line.program = static_cast<std::int16_t>(typed - 1);
  // A line already in use keeps its start time, even when that is `kNoTime`.
  if (wasFree) line.startTime = 0;
  line.topLine = 0;
  line.endLine = static_cast<std::int16_t>(programLines - 1);
  line.mode = data::RunOnce;
}

int cueLineOf(const data::CueNumberTable& numbers, int program, long tenths, int programLines) {
  if (program < 0 || program >= data::kPrograms) return -1;
  // Numbers stored beyond the program's own lines are not searched, and the clamp keeps k inside
  // the array. Of duplicate numbers the lowest index wins.
  const int n = programLines < data::kProgramLines ? programLines : data::kProgramLines;
  for (int k = 0; k < n; ++k) {
    if (numbers.numbers[program][k] == tenths) return k;
  }
  return -1;
}

long cueTenths(double value) { return static_cast<long>(std::floor(value * 10.0)); }

bool acceptTopCue(TimerEntry& line, long tenths, const data::CueNumberTable& numbers,
                  int programLines) {
  const int k = cueLineOf(numbers, line.program, tenths, programLines);
  // An entry without a program ends here too, as `cueLineOf` gives -1 for it. With `endLine` 4 a
  // number found at index 3 is accepted and one at index 4 refused.
  if (k == -1 || k >= line.endLine) return false;
  line.topLine = static_cast<std::int16_t>(k);
  return true;
}

bool acceptEndCue(TimerEntry& line, long tenths, const data::CueNumberTable& numbers,
                  int programLines) {
  const int k = cueLineOf(numbers, line.program, tenths, programLines);
  if (k == -1 || k <= line.topLine) return false;
  line.endLine = static_cast<std::int16_t>(k);
  return true;
}

TimeParts splitStartTime(std::int32_t startTime) {
  if (startTime < 0) startTime = 0;
  // The unit is a tenth of a second. 863990 gives hour 23, minute 1439 % 60 = 59, second 86399 %
  // 60 = 59 and tenth 0; the hour is not wrapped at 24.
  return {startTime / 36000, (startTime / 600) % 60, (startTime / 10) % 60, startTime % 10};
}

std::int32_t joinTimeParts(const TimeParts& parts) {
  return parts.hour * 36000 + parts.minute * 600 + parts.second * 10 + parts.tenth;
}

std::vector<TimerCell> timerLineCells(const TimerEntry& line, bool highlight,
                                      const data::CueNumberTable& numbers) {
  std::vector<TimerCell> cells;
  char text[80];
  const std::int16_t days = line.days;
  // A free line is one cell padded to the full width, and it stays in colour 1 even when
  // highlighted.
  if (days == -1) {
    std::snprintf(text, sizeof text, "%-66s", ".. .. .. .. .. .. .. __ __ __");
    cells.push_back({text, 1});
    return cells;
  }
  for (int d = 0; d < 7; ++d) {
    const bool on = (days >> d) & 1;
    cells.push_back({on ? "ON " : "-- ", highlight ? (on ? 14 : 11) : 1});
  }
  const int colour = highlight ? 15 : 1;
  const std::int32_t start = line.startTime;
  if (start == data::kNoTime) {
    cells.push_back({"XX:XX:XX ", colour});
  } else {
    const TimeParts t = splitStartTime(start);
    // The hour is cut to two digits so that a large value cannot shift the cells after it.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d ", t.hour % 100, t.minute, t.second);
    cells.push_back({text, colour});
  }
  const int program = line.program;
  if (program == -1) {
    // 32 columns like the cell of a chosen program, so the row stays at 30 + 32 + 4 = 66.
    cells.push_back({" __ ______ ______ ______ ______ ", 1});
  } else {
    std::string s;
    std::snprintf(text, sizeof text, " %2d ", (program + 1) % 100);
    s += text;
    s += platform::sjis("内ｸﾛｯｸ ");
    const int mode = line.mode;
    if (mode == data::RunOnce) {
      s += platform::sjis("一回  ");
    } else if (mode == data::RunRepeat) {
      s += platform::sjis("繰返し");
    } else {
      // An unknown mode still takes its six columns, or the cue numbers would slide left from
      // their cursor positions.
      s += "      ";
    }
    s += ' ';
    s += data::cueNumberText(numbers, program, line.topLine);
    s += ' ';
    s += data::cueNumberText(numbers, program, line.endLine);
    s += ' ';
    cells.push_back({s, colour});
  }
  const bool solo = line.flags & data::kFlagSolo;
  // The colour of the solo mark depends on the flag alone, not on `highlight`.
  cells.push_back({solo ? " ON " : " __ ", solo ? 15 : 1});
  return cells;
}

}  // namespace dimoria::control
