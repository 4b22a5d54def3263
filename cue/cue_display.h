// The one-line cue display (used by the cue editor for each visible line and
// by the internal-clock run screen for its current, next and following cue)
// and the two state bars the editor draws beside each line. Both are built
// as coloured pieces; the caller prints them at the cursor.
#pragma once

#include <cstdint>

#include "ui/text_piece.h"
#include "cue/cue_buffer.h"
#include "data/show.h"
#include "ui/text_screen.h"

namespace dimoria::cue {

// Line i of half 0 as the display of program p. i may be -1 (the empty
// form) or 500 and more (72 blanks). Scene numbers are read from the store.
ui::TextPieces cueLinePieces(data::Show& show, const CueViewState& view, int p, int i);

// The state-bar cells of line i of half 0 (four columns); previousFlags are
// the stateFlags of line i - 1 (0 for line 0).
ui::TextPieces stateBarPieces(const data::CueProgram& half0, std::int16_t displayMode, int i,
                              std::uint16_t previousFlags, int bodyColour);

// The same two displays printed at the cursor of the text screen.
void drawCueLine(ui::TextScreen& screen, data::Show& show, const CueViewState& view, int p, int i);
void drawStateBars(ui::TextScreen& screen, const data::CueProgram& half0, std::int16_t displayMode,
                   int i, std::uint16_t previousFlags, int bodyColour);

}  // namespace dimoria::cue
