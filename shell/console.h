// The console as one object: start-up in its fixed order, the main menu
// and the orderly shut-down. What it runs on (terminal, clock, files, the
// board, the contact source, the outside equipment, the tick thread) comes
// in from outside, so tests run it headless on virtual time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/contact_firing.h"
#include "control/cue_runner.h"
#include "control/outside_equipment.h"
#include "control/run_screen.h"
#include "control/run_screen_ui.h"
#include "cue/cue_buffer.h"
#include "data/data_files.h"
#include "data/show.h"
#include "disk/menu_screen_ui.h"
#include "engine/engine.h"
#include "platform/dmx/board.h"
#include "platform/system/clock.h"
#include "platform/config/config.h"
#include "platform/system/files.h"
#include "platform/terminal/terminal.h"
#include "platform/system/tick_thread.h"
#include "shell/main_menu_ui.h"
#include "shell/startup_steps.h"
#include "ui/text_screen.h"

namespace dimoria::shell {

struct ConsoleEnvironment {
  platform::Terminal* terminal = nullptr;
  platform::Clock* clock = nullptr;
  platform::Files* files = nullptr;
  platform::Config config;
  bool optionK = false;
  bool optionX = false;
  // The show directory; empty when it could not be found or made, with
  // the reason (start-up then ends with the fatal message at its step).
  std::optional<std::string> showDirectory;
  std::string showDirectoryError;
  // The board, contact source and outside equipment; null ones are made
  // from the configuration (the board only when a show directory exists).
  std::unique_ptr<platform::Board> board;
  std::unique_ptr<platform::ContactSource> contacts;
  std::unique_ptr<control::OutsideEquipment> equipment;
  // Off: no tick thread; the caller runs engine().tick() itself.
  bool tickThread = true;
  // Runs the utility command on the cleared terminal and waits for one
  // key after it; empty: the word does nothing.
  std::function<void(const std::string& command)> runUtility;
  // The shut-down's last two steps: the terminal back as it was found, and
  // the one line "終了しました" on it.
  std::function<void()> restoreTerminal;
  std::function<void()> writeFinished;
};

class Console {
 public:
  explicit Console(ConsoleEnvironment environment);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Start-up, step by step; 0 when the main menu may follow, else the exit
  // code (1: the operator refused at a question or the data stayed
  // unreadable). Fatal failures end the program through the screen.
  int startUp();
  // The autostart of the weekly-timer run screen, when the settings ask
  // for it and the screen is part of the build.
  void autostart();
  // Until the operator quits from the other menu.
  void runMainMenu();
  // The orderly shut-down; runs once, whoever calls it.
  void shutDown();

  // The screens that other parts of the console bring in. The weekly
  // timer editor (F4) and run screen (F8, autostart in mode 1), and the
  // timer poll of every run-screen pass.
  std::function<void()> timerEditor;
  std::function<void(int entryMode)> weeklyTimerRun;
  std::function<void()> pollWeeklyTimer;

  ui::TextScreen& screen() { return *screen_; }
  data::Show& show() { return *show_; }
  engine::Engine& engine() { return *engine_; }
  control::CueRunner& runner() { return *runner_; }
  data::DataFiles& dataFiles() { return *dataFiles_; }
  control::OutsideEquipment& equipment() { return *environment_.equipment; }
  platform::Board* board() { return environment_.board.get(); }
  bool debugKeys() const { return debugKeys_; }
  const std::string& floppyDir() const { return floppyDir_; }
  // The run screen as the main menu opens it (mode 0) or a contact (2).
  void runInternalClock(int entryMode);

 private:
  void row23(const std::vector<control::ProbeText>& texts);
  void clearRow23();
  void waitAnimation();
  StartupDialogs dialogs();
  [[noreturn]] void fatal(const char* utf8);
  void runUtilityWord();

  ConsoleEnvironment environment_;
  std::unique_ptr<ui::TextScreen> screen_;
  std::unique_ptr<data::Show> show_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<control::CueRunner> runner_;
  std::unique_ptr<control::RunnerContactActions> contactActions_;
  std::unique_ptr<data::DataFiles> dataFiles_;
  std::unique_ptr<platform::TickThread> tick_;
  std::unique_ptr<control::TextScreenRunUi> runUi_;
  std::unique_ptr<disk::TextScreenMenuUi> menuUi_;
  std::unique_ptr<TextScreenMainMenuUi> mainMenuUi_;
  control::RunScreenMemory runMemory_;
  cue::CueViewState cueView_;
  std::string floppyDir_;
  bool debugKeys_ = false;
  bool equipmentProbed_ = false;
  int animation_ = 0;
  ShutdownSequence shutdown_;
};

}  // namespace dimoria::shell
