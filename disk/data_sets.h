// Data sets: the ten data files kept apart from the working files, in the
// directory that stands for the floppy (`floppy.dir`) or in DATA_001 to
// DATA_099 of the show directory. The place chooser, saving, loading all
// files or chosen kinds, and the file copy with its error texts.
#pragma once

#include <cstdint>
#include <string>

#include "control/screen_services.h"
#include "platform/system/files.h"
#include "ui/window.h"

namespace dimoria::disk {

inline constexpr int kDataKinds = 5;
inline constexpr int kPlaceEntries = 100;

// What the data-set screens keep for the whole run.
struct DiskMemory {
  // The place last chosen: the floppy root, or a directory of the show
  // directory. The floppy root after start-up.
  bool placeIsFloppy = true;
  std::string placeDirectory;
  platform::CopyResult lastCopyResult = platform::CopyResult::Copied;
  // The kinds of the selective load: scenes, chases, cue programs, weekly
  // timer program, patch.
  bool kindSelected[kDataKinds] = {};
};

// One place of the chooser.
struct DataSetEntry {
  std::string dirName;      // "A:\" for the floppy, else the directory as found
  std::string setName;      // the data-set name of its ENV file, CP932
  std::string dateText;     // "yyyy/mm/dd hh:mm" of that file
  std::int16_t state = -1;  // -1 not ready, 0 no data set, 1 a data set
};

// The directory of the chosen place ("" when the floppy root is chosen and
// no `floppy.dir` is configured).
std::string placeDirectory(control::ScreenServices& s);
// The data-set file "DMRDATA.<ext>" of the chosen place as found there
// (any letter case), or the upper-case path a new one gets.
std::string dataSetFile(control::ScreenServices& s, const char* extension);

// The chooser in window w. Mode 0: only a place holding a data set can be
// chosen; mode 1: any place. 1 when a place was chosen and confirmed (it is
// then the chosen place), 0 when the operator left. w stays current.
int chooseDataSet(control::ScreenServices& s, ui::Window& w, const char* titleUtf8, int mode);

void saveDataSet(control::ScreenServices& s, ui::Window& w);
void loadDataSet(control::ScreenServices& s, ui::Window& w);
void loadSelectedData(control::ScreenServices& s, ui::Window& w);
// The copies of a save into the chosen place, and of a load out of it
// (side copies, copies, the undo of a failure; the reload is the caller's).
// True when every file was copied; a failure has been shown.
bool writeDataSet(control::ScreenServices& s, ui::Window& w);
bool readDataSet(control::ScreenServices& s, ui::Window& w);
// 1 when the operator started the load with at least one kind selected.
int chooseDataKinds(control::ScreenServices& s, ui::Window& w);

// Copies a whole file, printing the progress at the text cursor; the
// result is also kept as the last copy result.
platform::CopyResult copyFile(control::ScreenServices& s, const std::string& source,
                              const std::string& destination);
// True with the text of the last copy's failure (a recorded critical error
// first); false and an empty text when the last copy succeeded.
bool fileErrorText(control::ScreenServices& s, std::string& text);

}  // namespace dimoria::disk
