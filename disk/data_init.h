// Data initialisation: the empty show in memory and in all ten data files,
// and the clearing of one cue program.
#pragma once

#include "data/data_files.h"
#include "data/show.h"
#include "data/show_reset.h"

namespace dimoria::disk {

// Writes the empty show into every table and every data file. The saves
// report nothing; the in-memory show is empty afterwards either way.
void initialiseAllData(data::Show& show, data::DataFiles& files);

}  // namespace dimoria::disk
