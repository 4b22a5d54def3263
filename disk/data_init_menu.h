// The erase-and-initialise menu: all data, all cue programs, or one chosen
// cue program, each after its questions.
#pragma once

#include <functional>

#include "disk/menu_ui.h"

namespace dimoria::disk {

struct DataInitActions {
  std::function<void()> initialiseAllData;
  std::function<void(int p)> clearProgram;
  std::function<void()> saveAllPrograms;
  std::function<void(int p)> saveProgram;
};

void runDataInitMenu(MenuUi& ui, const DataInitActions& actions);

}  // namespace dimoria::disk
