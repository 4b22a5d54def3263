// Data initialisation: the empty show in memory and in all ten data files,
// and the clearing of one cue program.
#pragma once

#include "data/data_files.h"
#include "data/show.h"
#include "data/show_reset.h"

namespace dimoria::disk {

// Writes the empty show into every table and every data file. The ten
// files are replaced as one: true when all were written; on false every
// file keeps the old show (the in-memory show is empty either way) and the
// file service tells why.
bool initialiseAllData(data::Show& show, data::DataFiles& files);

}  // namespace dimoria::disk
