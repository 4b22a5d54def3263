// The chase editor: one chase of up to 50 scenes, its steps inserted by
// scene number or from the scene list, deleted, reversed, copied and named;
// the cursor step's scene is on stage. And the chase test, which plays the
// chase on player 0 with a step time, cross time and curve of its own.
#pragma once

#include "control/screen_services.h"
#include "data/records.h"

namespace dimoria::editors {

// Runs the editor until Esc; n -1 starts without a chase. On return the
// chase file is written, all players are blacked out and the window gone.
void chaseEditor(control::ScreenServices& s, int n);

// Runs the test window for chase n until Esc; all players are blacked out
// on return. The test parameters stay for the whole run of the console.
void chaseTest(control::ScreenServices& s, int n);

// The step edits, on a chase record.
// Puts `slot` at step index i (0-49); the steps from i on move down one
// place and the 50th is lost.
void insertStep(data::Chase& chase, int i, int slot);
// Removes step i (below stepCount); the last used step becomes -1.
void deleteStep(data::Chase& chase, int i);
void reverseSteps(data::Chase& chase);

// The step time typed or tapped (hundredths of a second) and the cross
// time typed (tenths) as ticks of 1/50 s.
int stepTicksOfHundredths(int hundredths);
int crossTicksOfTenths(int tenths);

}  // namespace dimoria::editors
