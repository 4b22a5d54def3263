// Data initialisation: the empty show in memory and in all ten data files,
// and the clearing of one cue program.
#pragma once

#include "data/data_files.h"
#include "data/show.h"

namespace dimoria::disk {

// Writes the empty show into every table and every data file. The ten
// files are replaced as one: true when all were written; on false every
// file keeps the old show (the in-memory show is empty either way) and the
// file service tells why.
bool initialiseAllData(data::Show& show, data::DataFiles& files);

// Program p becomes one blank cue at 00:00:00.0 with cue numbers 1 to 500;
// the body bytes of its lines keep what they held. Only the record store
// and the cue-number table change; no file is written. Half 0 of the cue
// buffer is left holding the cleared program. p outside 0 to 15: nothing.
void clearProgram(data::Show& show, int p);

}  // namespace dimoria::disk
