// The empty show in memory: the tables as data initialisation leaves them,
// and the clearing of one cue program. Nothing here writes a file.
#pragma once

#include "data/show.h"

namespace dimoria::data {

// Every table of the show empty: default settings, free scene slots, empty
// chases, every program one blank cue, no timer lines or contacts, patch
// one to one, every channel cross-fading, limits open.
void resetShowData(Show& show);

// Program p becomes one blank cue at 00:00:00.0 with cue numbers 1 to 500;
// the body bytes of its lines keep what they held. Only the record store
// and the cue-number table change. Half 0 of the cue buffer is left holding
// the cleared program. p outside 0 to 15: nothing.
void clearProgram(Show& show, int p);

}  // namespace dimoria::data
