// The weekly timer editor's key handling, apart from the screen: what each
// key does to the TimerTable at the cursor. The screen offers cursor keys
// to its list first and hands every other key here; what needs the
// operator (field entry, confirmation, help, messages) goes through Hooks.
#pragma once

#include <cstdint>
#include <optional>

#include "control/timer_lines.h"
#include "data/records.h"

namespace dimoria::control {

// The help pages of the editor by cursor column.
enum class TimerHelpPage { None, Days, Time, Program, Kind };
TimerHelpPage timerHelpPage(int column);

class TimerEditorHooks {
 public:
  virtual ~TimerEditorHooks() = default;
  // The number of cue lines of program p (0 for none).
  virtual int programLines(int program) = 0;
  // Field entry started by `digit` (its character): a time part (0 hours,
  // 1 minutes, 2 seconds) of `parts`, true when accepted and stored.
  virtual bool editTimePart(int part, TimeParts& parts, char digit) = 0;
  // A program number "d", width 2, 1 to 16.
  virtual std::optional<int> editProgram(char digit) = 0;
  // A cue number "f1", width 6, 1 to 99999: the typed value × 10. `column`
  // is 13 (top) or 14 (end).
  virtual std::optional<long> editCueNumber(int column, char digit) = 0;
  virtual void showRangeError() = 0;
  virtual void showTableFull() = 0;
  virtual bool confirmDelete() = 0;
  virtual void showHelp(TimerHelpPage page) = 0;
  // Starts the line as the weekly timer does.
  virtual void testStart(int line) = 0;
};

enum class TimerKeyResult {
  Leave,     // Esc
  Redraw,    // anything else: the window is drawn again
  MoveRight, // a field edit changed the line: cursor one column right
};

// Handles `key` with the cursor on `line` and `column`. `daysAtPass` is the
// line's `days` at the start of the pass.
TimerKeyResult timerEditorKey(TimerTable& timers,
                              const data::CueNumberTable& numbers, int line,
                              int column, std::uint16_t key,
                              std::int16_t daysAtPass, TimerEditorHooks& hooks);

}  // namespace dimoria::control
