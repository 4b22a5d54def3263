// The cue editor's working copy: half 0 of the CueLineBuffer and row p of
// the CueNumberTable. Inserting and deleting lines with or without their
// cue numbers, finding a cue number, the state flags, and the selection
// display mode that dims the lines the operator is not interested in.
// Everything here works on main memory only; loading half 0 from the store
// and writing it back is the caller's business.
#pragma once

#include <cstdint>
#include <functional>

#include "data/records.h"

namespace dimoria::cue {

// The selection display modes: show all, scenes, chases, others.
enum DisplayMode : std::int16_t {
  kDisplayAll = 0,
  kDisplayScenes = 1,
  kDisplayChases = 2,
  kDisplayOthers = 3
};

// The name shown for a display mode (CP932, six columns); "" for an
// unknown mode.
const char* displayModeName(std::int16_t displayMode);

// The block selection of the editing tools: the one-line display marks the
// lines being selected.
struct BlockSelection {
  std::int16_t state = 0;  // 0 none, 1 selecting, 2 lines held in half 1
  std::int16_t program = -1;
  std::int16_t startLine = -1;
  std::int16_t endLine = -1;
};

// What the cue displays share while the system runs: the display mode
// (0 at start-up, never stored) and the block selection.
struct CueViewState {
  std::int16_t displayMode = kDisplayAll;
  BlockSelection block;
};

// True when line i of `half0` is selected under `displayMode`; false for a
// line outside 0 to 499.
bool lineSelected(const data::CueProgram& half0, int i, std::int16_t displayMode);

// A list cursor as skipUnselected sees it: the line it rests on, the
// direction of its last move (+1 down, -1 up, 0 none), the number of rows of
// its list, and a step that moves it one line (+1 or -1).
struct CursorMoves {
  std::function<int()> line;
  std::function<int()> lastMove;
  int rows = 0;
  std::function<void(int direction)> step;
};

// Moves the cursor off unselected lines in the direction of its last move;
// returns the line it rests on.
int skipUnselected(const data::CueProgram& half0, std::int16_t displayMode,
                   const CursorMoves& cursor);

// The first position 0 to 499 of program p whose cue number equals n; -1
// when there is none or p lies outside 0 to 15.
int findCueNumber(const data::CueNumberTable& numbers, int p, std::uint16_t n);

// Opens a gap at line i by moving the contents down; cue numbers stay.
// With 500 lines the content of line 499 is lost. i outside 0 to 499 does
// nothing.
void insertLine(data::CueProgram& half0, int i);
// Closes line i by moving the contents up; cue numbers stay. The last line
// of the program becomes empty. i outside 0 to 499 does nothing.
void deleteLine(data::CueProgram& half0, int i);
// Opens a gap at line i, moving contents and cue numbers down together; the
// line and number at 499 are lost. Nothing when line i is empty or i or p is
// out of range.
void insertLineAndNumber(data::CueProgram& half0, data::CueNumberTable& numbers, int p, int i);
// Removes line i with its cue number; position 499 becomes empty with the
// number of 498 plus 1.0. Nothing when line i is empty or i or p is out of
// range.
void deleteLineAndNumber(data::CueProgram& half0, data::CueNumberTable& numbers, int p, int i);

// The state-flag rule over lines 0 to 499 of half 0, in order.
void recomputeStateFlags(data::CueProgram& half0);

}  // namespace dimoria::cue
