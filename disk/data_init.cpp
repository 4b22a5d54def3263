#include "disk/data_init.h"

#include "data/show_reset.h"

namespace dimoria::disk {

void initialiseAllData(data::Show& show, data::DataFiles& files) {
  data::resetShowData(show);
  files.saveSettings();
  files.saveAllScenes();
  files.saveChases();
  files.saveAllPrograms();
  files.saveTimers();
  files.saveContacts();
  files.savePatch();
  files.saveAttributes();
  files.saveLimits();
}

}  // namespace dimoria::disk
