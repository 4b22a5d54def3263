// The cue test: the run screen's desk over the editor, firing the cursor
// line on the program's own player and stepping to the previous or next
// cue, or back to the line where the test began.
#pragma once

#include "cue/cue_fields.h"

namespace dimoria::cue {

// Runs until Esc. The editor's cursor is left on the line fired last; the
// player's topLine is put back as it was.
void runCueTest(FieldContext& c);

}  // namespace dimoria::cue
