// The output stage: the board's DMX input at the start of the tick, the
// merge, patch and limits at its end, and the output hold.
#pragma once

namespace dimoria::engine {

class Engine;

// Tick step 3, whatever the locks: copies the board's input while its
// freshness counter is above 0 (counting it down), else zeroes the input.
void readExternalInput(Engine& engine);

// Tick step 4.4: merges the input into control channels 0 to 299, patches
// and limits every DMX channel into the frame and writes it to the board.
void outputStage(Engine& engine);

// Alt+F10: flips the output hold between 0 and 1; returns the new value.
int toggleHold(Engine& engine);

}  // namespace dimoria::engine
