// The erase-and-initialise menu: all data, all cue programs, or one chosen
// cue program, each after its questions.
#pragma once

#include <functional>

#include "disk/menu_ui.h"

namespace dimoria::disk {

// The saves give true when written; a failed one is shown through
// reportSaveFailure and its success message is not shown.
struct DataInitActions {
  std::function<bool()> initialiseAllData;
  std::function<void(int p)> clearProgram;
  std::function<bool()> saveAllPrograms;
  std::function<bool(int p)> saveProgram;
  std::function<void()> reportSaveFailure;
};

void runDataInitMenu(MenuUi& ui, const DataInitActions& actions);

}  // namespace dimoria::disk
