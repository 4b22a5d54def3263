/*
 * Applies one key press to the timer line under the cursor and tells the caller whether to leave,
 * redraw or move right. Esc and a cursor outside the table are settled first; digits then start a
 * field entry chosen by column, and other keys act on the table or fall through to timerFieldKey.
 * Questions and messages to the operator go through the hooks.
 */
#include "control/timer_editor_keys.h"
#include "ui/keys.h"

namespace dimoria::control {

using data::TimerEntry;

namespace {


TimerKeyResult digitKey(TimerEntry& entry, const data::CueNumberTable& numbers,
                        int column, char digit, TimerEditorHooks& hooks) {
  // Must be read before bringIntoUse, which replaces the -1 that marks a free line. That call
  // precedes the column checks, so even a digit without a field, or an abandoned entry, leaves the
  // line in use.
  const bool wasFree = entry.days == -1;
  bringIntoUse(entry);
  if (column >= 7 && column <= 9) {
    if (entry.startTime == data::kNoTime) entry.startTime = 0;
    TimeParts parts = splitStartTime(entry.startTime);
    if (!hooks.editTimePart(column - 7, parts, digit)) return TimerKeyResult::Redraw;
    entry.startTime = joinTimeParts(parts);
    return TimerKeyResult::MoveRight;
  }
  if (column == 10) {
    const auto typed = hooks.editProgram(digit);
    // Programs are typed from 1 but stored from 0: a typed 4 becomes program 3.
    if (!typed || *typed < 1 || *typed > data::kPrograms) return TimerKeyResult::Redraw;
    acceptProgram(entry, *typed, wasFree, hooks.programLines(*typed - 1));
    return TimerKeyResult::MoveRight;
  }
  if (column == 13 || column == 14) {
    const auto tenths = hooks.editCueNumber(column, digit);
    if (!tenths) return TimerKeyResult::Redraw;
    const int lines = hooks.programLines(entry.program);
    const bool ok = column == 13 ? acceptTopCue(entry, *tenths, numbers, lines)
                                 : acceptEndCue(entry, *tenths, numbers, lines);
    if (!ok) {
      hooks.showRangeError();
      return TimerKeyResult::Redraw;
    }
    return TimerKeyResult::MoveRight;
  }
  return TimerKeyResult::Redraw;
}

}  // namespace

TimerHelpPage timerHelpPage(int column) {
  if (column >= 0 && column <= 6) return TimerHelpPage::Days;
  if (column >= 7 && column <= 9) return TimerHelpPage::Time;
  if (column == 10) return TimerHelpPage::Program;
  if (column == 11) return TimerHelpPage::Kind;
  return TimerHelpPage::None;
}

TimerKeyResult timerEditorKey(TimerTable& timers, const data::CueNumberTable& numbers,
                              int line, int column, std::uint16_t key,
                              std::int16_t daysAtPass, TimerEditorHooks& hooks) {
  if (key == ui::kKeyEsc) return TimerKeyResult::Leave;
  if (line < 0 || line >= data::kTimerLines || column < 0 || column >= kTimerColumns) {
    return TimerKeyResult::Redraw;
  }
  TimerEntry& entry = timers[line];
  // Only the low byte decides whether a key is a digit, so 0x0235 counts as '5'.
  const char ch = static_cast<char>(key & 0xFF);
  if (ch >= '0' && ch <= '9') return digitKey(entry, numbers, column, ch, hooks);
  switch (key) {
    case ui::kKeyTab: {
      const TimerHelpPage page = timerHelpPage(column);
      if (page != TimerHelpPage::None) hooks.showHelp(page);
      break;
    }
    case ui::fKey(5):
      if (column <= 9) sortTimerTable(timers);
      break;
    case ui::fKey(7):
      hooks.testStart(line);
      break;
    case ui::fKey(9):
      if (insertTimerLine(timers, line) == InsertResult::TableFull) hooks.showTableFull();
      break;
    case ui::fKey(10):
      // The order matters: a free line is skipped before the operator is asked.
      if (entry.days != -1 && hooks.confirmDelete()) deleteTimerLine(timers, line);
      break;
    default:
      timerFieldKey(entry, column, key, daysAtPass, hooks.programLines(entry.program));
      break;
  }
  return TimerKeyResult::Redraw;
}

}  // namespace dimoria::control
