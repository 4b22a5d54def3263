// The cue program editor: the 16 cue programs written line by line in a
// scrolling list, one field of the cursor line on green, the function keys
// labelled for that field. Every command works on half 0 reloaded from the
// store and written back at once; the cue files receive the program when
// another one is chosen or the editor is left.
#pragma once

#include <cstdint>

#include "control/screen_services.h"
#include "cue/cue_buffer.h"
#include "cue/cue_fields.h"
#include "data/records.h"
#include "ui/list_cursor.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace dimoria::cue {

// Kept for the whole run of the console: where the cursor stood in each
// program when the operator last left it.
struct CueEditorMemory {
  std::int16_t savedRow[data::kPrograms] = {};
  std::int16_t savedTop[data::kPrograms] = {};
};

// Main menu F3: runs the editor until Esc.
void runCueEditor(control::ScreenServices& s);

// The editor as a screen of the screen loop; tests and the benchmark drive
// it key by key.
class CueEditor : public ui::Screen {
 public:
  explicit CueEditor(control::ScreenServices& s);
  CueEditor(const CueEditor&) = delete;
  CueEditor& operator=(const CueEditor&) = delete;

  // Entry: the window, the cursor, program lastProgram and its saved place;
  // the next draw() draws the whole screen.
  void open() override;
  // One key; false after Esc.
  bool key(std::uint16_t key) override;
  // After open or a key: the screen as far as it changed; between keys the
  // menu bar for the modifier keys held.
  void draw() override;
  // The drawing of the screen, the whole list when `full` or requested.
  void drawAll(bool full = false);
  // The menu bar for the current field and the modifier keys held, when it
  // differs from what the bar shows.
  void drawMenu();
  // Leaving: the cue program, settings, timer and contact files written.
  void close() override;

  int program() const { return ctx_.p; }
  int line() const { return ctx_.line(); }
  int field() const { return ctx_.field(); }
  const ui::ListCursor& cursor() const { return cursor_; }

 private:
  data::CueProgram& half0();
  void updateRows();
  void drawFrame();
  void moveKey(std::uint16_t key);
  bool commandKey(std::uint16_t key);
  void functionKey(int n);
  void shiftToolKey(std::uint16_t key);
  // The screen without the field help and the menu bar.
  void drawLines(bool full);
  void chooseProgram();
  void copyProgram();
  void readProgramFromDataSet();
  void insertLineKey();
  void deleteLineKey();
  void resetCursor();
  void restorePlace();
  int lineType() const;

  control::ScreenServices& s_;
  ui::Window window_;
  ui::ListCursor cursor_;
  FieldContext ctx_;
  CueEditorMemory& memory_;
  CueViewState& view_;
  bool drawn_ = false;
  bool drawAllNext_ = false;  // open: the whole screen
  bool keyed_ = false;        // a key came since the last drawing
  // The state of the last drawing.
  int lastRow_ = 0, lastTop_ = 0, lastProgram_ = -1, lastRows_ = -1, lastMode_ = -1;
};

}  // namespace dimoria::cue
