// The cue editor's calls into the cue editing tools and the cue test.
// Those come with their own work; until then each call does nothing, so
// the editor's keys that reach them (F5 test, F4 search on the scene and
// chase fields, the undo snapshot before each key) have no effect yet.
#pragma once

#include "cue/cue_fields.h"

namespace dimoria::cue {

// The undo snapshot taken before every key except Shift+F1.
inline void takeUndoSnapshot(FieldContext&) {}
// F5: fires the cursor line as a test.
inline void testCueLine(FieldContext&) {}
// F4 on a scene-number field and on the chase-number field.
inline void searchScene(FieldContext&) {}
inline void searchChase(FieldContext&) {}

}  // namespace dimoria::cue
