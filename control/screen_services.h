// What every screen works with: one object made by the console at
// start-up and handed to each screen it opens. A screen is a function
// `runX(ScreenServices&, its own arguments...)` that draws on the text
// screen and returns when the operator leaves; a menu is a table of keys
// to such functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "control/contact_firing.h"
#include "control/cue_runner.h"
#include "control/outside_equipment.h"
#include "control/weekly_timer.h"
#include "data/data_files.h"
#include "data/show.h"
#include "engine/engine.h"
#include "platform/config/config.h"
#include "platform/system/clock.h"
#include "platform/timecode/timecode_input.h"
#include "platform/timecode/timecode_output.h"
#include "ui/text_piece.h"
#include "ui/text_screen.h"

namespace dimoria::control {

// One default-made object of each type, made at its first use and kept
// until the console ends.
class ScreenMemory {
 public:
  template <class T>
  T& get() {
    auto& slot = objects_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

struct ScreenServices {
  ScreenServices(ui::TextScreen& screen, data::Show& show, engine::Engine& engine,
                 CueRunner& runner, ContactActions& contacts, TimerStarts& timerStarts,
                 WeeklyTimer& timer, data::DataFiles& files, platform::Clock& clock,
                 OutsideEquipment& equipment, const platform::Config& config,
                 const std::string& showDirectory)
      : screen(screen),
        show(show),
        engine(engine),
        runner(runner),
        contacts(contacts),
        timerStarts(timerStarts),
        timer(timer),
        files(files),
        clock(clock),
        equipment(equipment),
        config(config),
        showDirectory(showDirectory) {}
  ScreenServices(const ScreenServices&) = delete;
  ScreenServices& operator=(const ScreenServices&) = delete;

  ui::TextScreen& screen;
  data::Show& show;
  engine::Engine& engine;
  CueRunner& runner;
  // Starts programs from contact inputs and timer lines.
  ContactActions& contacts;
  TimerStarts& timerStarts;
  WeeklyTimer& timer;
  data::DataFiles& files;
  // The console's wall clock (date and time of the show).
  platform::Clock& clock;
  OutsideEquipment& equipment;
  const platform::Config& config;
  const std::string& showDirectory;
  bool optionK = false;
  bool optionX = false;
  // "@debug" typed in the main menu: the run screen's debug keys.
  bool debugKeys = false;
  // Set by the other menu's confirmed quit; the main menu then returns.
  bool quitRequested = false;
  // The one-line display of line `line` of half 0 as program p (the cue
  // display lives above this folder; the console hands it in).
  std::function<ui::TextPieces(int p, int line)> cueLine;
  // Takes the engine tick off (true) and puts it back (false): the disk
  // menu copies data sets with the tick paused. Empty when no tick thread
  // runs (headless tests tick by hand).
  std::function<void(bool paused)> pauseTick;
  // Runs a configured command (the utility, the floppy format) on the
  // cleared terminal with the console suspended, without a shell; with
  // `waitForKey` one key is waited for after it. Returns its exit code, -1
  // when it is empty or could not be started. Empty in headless tests.
  std::function<int(const std::string& command, bool waitForKey)> runCommand;

  // The external clock of main menu F6; null when [timecode] names none.
  platform::TimecodeInput* timecode = nullptr;
  // Where the internal-clock run sends its clock as timecode; null: nowhere.
  platform::TimecodeOutput* timecodeOut = nullptr;

  // State a screen keeps for the whole run (list positions, test
  // parameters, the level view ...): `services.memory.get<T>()`.
  ScreenMemory memory;
};

}  // namespace dimoria::control
