/*
 * Empties the show in memory, then makes its saves between beginReplacement and commitReplacement,
 * so that the commit's result answers for the whole set.
 */
#include "disk/data_init.h"

#include "data/show_reset.h"

namespace dimoria::disk {

bool initialiseAllData(data::Show& show, data::DataFiles& files) {
  data::resetShowData(show);
  files.beginReplacement();
  files.saveSettings();
  files.saveAllScenes();
  files.saveChases();
  files.saveAllPrograms();
  files.saveTimers();
  files.saveContacts();
  files.savePatch();
  files.saveAttributes();
  files.saveLimits();
  return files.commitReplacement();
}

}  // namespace dimoria::disk
