/*
 * Builds a small show in memory, saves it as data files in the given directory and loads them
 * back. The order matters: the store is opened and default data laid down before the two scenes
 * and the program go in, and the caller's edit runs last, so it can override any of these before
 * the saves.
 */
#include "shell/console_test_support.h"

#include <cstring>
#include <memory>

#include "data/cue_line.h"
#include "data/data_files.h"
#include "disk/data_init.h"
#include "platform/system/files.h"
#include "platform/system/sim_clock.h"

namespace dimoria::shell {

bool writeFixtureShow(const std::string& directory, const std::function<void(data::Show&)>& edit) {
  auto show = std::make_unique<data::Show>();
  if (!show->store.open()) return false;
  platform::Files files;
  platform::SimClock clock;
  data::DataFiles dataFiles(*show, clock, directory, &files);
  disk::initialiseAllData(*show, dataFiles);

  data::Level levels[data::kControlChannels] = {};
  for (int c = 0; c < 10; ++c) levels[c] = 255;
  const std::int16_t one = 1;
  char name[21] = "FULL";  // the store copies the whole name field
  show->store.putScene(0, &one, name, levels);
  // Cleared so that scene 2 does not inherit scene 1's ten full channels; index 10 is channel 11.
  std::memset(levels, 0, sizeof levels);
  levels[10] = 128;
  const std::int16_t two = 2;
  // Five bytes take the terminating zero along with the four letters.
  std::memcpy(name, "HALF", 5);
  show->store.putScene(1, &two, name, levels);

  show->store.loadProgram(0, 0);
  data::CueLine* lines = show->cueBuffer.halves[0].lines;
  std::memset(static_cast<void*>(lines), 0, sizeof(data::CueLine) * 4);
  lines[0].type = data::CueBlank;
  lines[1].type = data::CueScene;
  lines[1].startTime = 10;
  lines[1].body.scene = {0, 'X', 0, -1, -1, {0, 0}};
  lines[2].type = data::CueScene;
  lines[2].startTime = 30;
  lines[2].body.scene = {50, 'N', 0, 1, -1, {0, 0}};
  lines[3].type = data::CueBlank;
  // Start times count tenths of a second: 6000 is 600 s.
  lines[3].startTime = 6000;
  data::recomputeStateFlags(show->cueBuffer.halves[0]);
  show->store.storeProgram(0);

  if (edit) edit(*show);
  dataFiles.saveSettings();
  if (dataFiles.saveAllScenes() != 1) return false;
  dataFiles.saveAllPrograms();
  dataFiles.saveContacts();
  dataFiles.saveTimers();
  dataFiles.savePatch();
  dataFiles.saveLimits();
  dataFiles.saveAttributes();
  dataFiles.saveChases();
  return dataFiles.loadAll() == 1;
}

}  // namespace dimoria::shell
