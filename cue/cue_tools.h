// The cue editing tools: the one-level undo, the time tools (shift, reverse
// check, sort, capture from a running clock), renumbering and comma cues,
// content insert and delete, block selection with cut and paste, and the
// searches for the lines that use a scene or a chase. All of them work on
// half 0 and on row p of the cue numbers; the editor reloads half 0 before
// the key and stores it after.
#pragma once

#include <cstdint>

#include "cue/cue_fields.h"
#include "data/records.h"

namespace dimoria::cue {

// What the editor looked like before the last key: the program, the cursor
// line with its 19 bytes and its cue number, and the list cursor.
struct UndoSnapshot {
  int program = 0;
  int line = 0;
  data::CueLine copy{};
  std::uint16_t number = 0;
  std::int16_t cols = 1, pageRows = 1, rows = 0, items = 0, col = 0, row = 0, top = 0;
};

// Taken before every key except Shift+F1.
void takeUndoSnapshot(FieldContext& c);
// Shift+F1: takes back the last command by its undo kind; one level.
void undo(FieldContext& c);

// Fields 1 to 4: F1 (+1) and F2 (-1) shift the times from the cursor line
// to the end; F4 checks that no time runs backwards; F5 captures times
// from a running clock; F7 sorts the lines by time.
void shiftTimes(FieldContext& c, int direction);
void checkTimeOrder(FieldContext& c);
void captureTimes(FieldContext& c);
void sortByTime(FieldContext& c);

// Shift+F8: every cue number of the program back to 1.0, 2.0 ...
void renumberCues(FieldContext& c);
// Shift+F9 on fields 0 to 4: a blank cue with a typed number between the
// line above and this one.
void insertCommaCue(FieldContext& c);
// A "." entry on field 0, `tenths` its value in tenths (the digit typed).
void enterCommaCue(FieldContext& c, std::int32_t tenths);
// Shift+F10 on fields 0 to 4.
void deleteCueWithNumber(FieldContext& c);
// Shift+F9 and Shift+F10 on fields 5 and on: the contents move while every
// line keeps its time.
void insertContent(FieldContext& c);
void deleteContent(FieldContext& c);

// F5 to F8 on field 0.
void startBlock(FieldContext& c);
void confirmBlock(FieldContext& c);
void cutBlock(FieldContext& c);
void pasteBlock(FieldContext& c);

// F4 on a scene-number field and on the chase-number field.
void searchScene(FieldContext& c);
void searchChase(FieldContext& c);

// F5: the cue test from the cursor line (cue/cue_test.h).
void testCueLine(FieldContext& c);

}  // namespace dimoria::cue
