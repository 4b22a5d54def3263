// The fields of a cue line in the cue editor: where each field of each cue
// type lies on the one-line display, which function-key labels and which
// help text it shows, and what a typed digit, a function key and Delete do
// on it. Everything works on the cursor line of half 0; the editor reloads
// half 0 from the store before a key and writes it back after.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "control/screen_services.h"
#include "ui/list_cursor.h"
#include "ui/window.h"

namespace dimoria::cue {

// Field numbers shared by every type.
constexpr int kFieldCueNumber = 0;
constexpr int kFieldHours = 1;
constexpr int kFieldTenths = 4;
constexpr int kFieldType = 5;

// Where the cursor of a field lies: the column from the start of the line
// display and the cells it covers. Column -1: no field there.
struct FieldPlace {
  int column = -1;
  int width = 0;
};

// The number of fields of a cue type (the list cursor's column count); 6
// for a type outside 0 to 15.
int fieldCount(int type);
// The place of a field; column -1 for a field the type does not have.
FieldPlace fieldPlace(int type, int field);
// The menu-bar labels of a field (CP932); the cue-number menu for a type
// outside 0 to 15.
const std::string& fieldMenu(int type, int field);
// The help text of a field (CP932), null when the message line keeps what
// it shows.
const std::string* fieldHelpText(int type, int field);
// The help page of a field, null when the field has none.
const std::uint8_t* fieldHelpPage(int type, int field);

// What the last command was, for the undo of the editing tools.
enum UndoKind : int {
  kUndoNone = 0,
  kUndoCursor = 1,
  kUndoField = 2,
  kUndoLineDeleted = 3,
  kUndoLineInserted = 4,
  kUndoContentDeleted = 5,
  kUndoContentInserted = 6,
  kUndoDeletedWithNumber = 7,
  kUndoCommaCue = 8,
};

// The editor state the field operations act on: the cursor line is
// cursor.top + cursor.row of half 0 of program p, the field cursor.col.
struct FieldContext {
  control::ScreenServices& s;
  ui::Window& window;
  ui::ListCursor& cursor;
  int p = 0;
  // What the last command was, for the undo of the editing tools.
  UndoKind undoKind = kUndoNone;
  // Set when more than the cursor line changed.
  bool fullRedraw = false;
  // Draws the editor screen as it now is (tools that keep their own loop).
  std::function<void()> drawScreen;

  int line() const { return cursor.top + cursor.row; }
  int field() const { return cursor.col; }
  data::CueLine& cueLine() const;
};

// A digit or "." typed on the current field: the field editor starts with
// that character. True when the line changed (the editor then moves to the
// next field).
bool enterField(FieldContext& c, std::uint16_t key);
// F1 to F10 (n) in fields 5 and on. True when the editor moves to the next
// field afterwards.
bool fieldKey(FieldContext& c, int n);
// The Delete key on the current field.
void clearField(FieldContext& c);
// The field's help text on the message line.
void drawFieldHelp(ui::TextScreen& screen, ui::Window& window, int type, int field);
// A scene number typed at (x, y) of the editor window, starting with
// `buffer`: the slot of that scene, creating it after "新規シーン ? ";
// -1 when nothing was chosen.
int enterSceneNumber(FieldContext& c, std::string buffer, int x, int y);

}  // namespace dimoria::cue
