// The print menu (the other menu's F3) and its six output screens: each
// screen takes the menu's window, shows its range fields, and on F5 writes
// its report to the printer and to its report file in the show directory.
#pragma once

#include <memory>

#include "control/screen_services.h"
#include "platform/devices/printer.h"
#include "ui/window.h"

namespace dimoria::reports {

// What the print menu keeps for the run: the item chosen last and the
// printer, made from `printer.device` when first needed.
struct PrintMenuMemory {
  int choice = 0;
  std::unique_ptr<platform::Printer> printer;
};

// The console's report printer.
platform::Printer& reportPrinter(control::ScreenServices& s);

void runPrintMenu(control::ScreenServices& s);

// The output screens, on the print menu's window.
void runSceneOutput(control::ScreenServices& s, ui::Window& window, bool dump);
void runChaseOutput(control::ScreenServices& s, ui::Window& window);
void runCueOutput(control::ScreenServices& s, ui::Window& window);
void runTimerOutput(control::ScreenServices& s, ui::Window& window);
void runPatchOutput(control::ScreenServices& s, ui::Window& window);

}  // namespace dimoria::reports
