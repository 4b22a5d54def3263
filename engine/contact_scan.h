// The tick side of the contact inputs: debouncing the 32 inputs and
// marking the ones that have closed long enough.
#pragma once

namespace dimoria::engine {

class Engine;

// Counters as at start-up: -2 for inputs 0 to 7, 0 for the others.
void resetContactCounters(Engine& engine);

// Called by the tick after the output stage. Nothing while triggersArmed is
// not 1 or switch K is on. Without a contact source every input reads open.
void scanContacts(Engine& engine);

}  // namespace dimoria::engine
