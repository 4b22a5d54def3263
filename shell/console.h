// The console as one object: start-up in its fixed order, the main menu
// and the orderly shut-down. What it runs on (terminal, clock, files, the
// board, the contact source, the outside equipment, the tick thread) comes
// in from outside, so tests run it headless on virtual time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/contact_firing.h"
#include "control/cue_runner.h"
#include "control/outside_equipment.h"
#include "control/screen_services.h"
#include "control/timer_starts.h"
#include "control/weekly_timer.h"
#include "cue/cue_buffer.h"
#include "data/data_files.h"
#include "data/show.h"
#include "engine/engine.h"
#include "platform/dmx/board.h"
#include "platform/timecode/timecode_input.h"
#include "platform/system/clock.h"
#include "platform/config/config.h"
#include "platform/system/files.h"
#include "platform/terminal/terminal.h"
#include "platform/system/tick_thread.h"
#include "platform/web/web_frame.h"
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
  // The external clock's input; null: made from [timecode] (none for
  // source "none").
  std::unique_ptr<platform::TimecodeInput> timecode;
  // Where the internal-clock run sends its clock; null: from [timecode] send.
  std::unique_ptr<platform::TimecodeOutput> timecodeOut;
  // Off: no tick thread; the caller runs engine().tick() itself.
  bool tickThread = true;
  // Runs a command on the cleared terminal with the console suspended (the
  // utility, the floppy format), waiting for one key after it when asked;
  // its exit code, -1 when it could not be started. Empty: commands do
  // nothing.
  std::function<int(const std::string& command, bool waitForKey)> runCommand;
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
  // for it.
  void autostart();
  // Until the operator quits from the other menu.
  void runMainMenu();
  // The orderly shut-down; runs once, whoever calls it.
  void shutDown();

  ui::TextScreen& screen() { return *screen_; }
  data::Show& show() { return *show_; }
  engine::Engine& engine() { return *engine_; }
  control::CueRunner& runner() { return *runner_; }
  data::DataFiles& dataFiles() { return *dataFiles_; }
  control::OutsideEquipment& equipment() { return *environment_.equipment; }
  platform::Board* board() { return environment_.board.get(); }
  const control::WeeklyTimer& timer() const { return timer_; }
  // The engine's part of the web view's frame, copied under the engine
  // mutex (any thread); nothing before start-up made the engine.
  void webSnapshot(platform::WebFrame& frame);
  // The grand master in percent (0 to 100), from any thread.
  void setMaster(int percent);

  // What every screen works with; made by start-up.
  control::ScreenServices& services() { return *services_; }
  bool debugKeys() const { return services_ && services_->debugKeys; }

 private:
  // The start-up steps, in order: 0 to go on, else the exit code.
  int showWaitMessage();
  int makeShow();
  int makeEngine();
  int connectBoard();
  int startTick();
  int probeEquipment();
  int probeInterfaceBoard();
  int loadData();
  int applySettings();
  int makeServices();
  void row23(const std::vector<control::ProbeText>& texts);
  void clearRow23();
  void waitAnimation();
  StartupDialogs dialogs();
  [[noreturn]] void fatal(const char* utf8);

  ConsoleEnvironment environment_;
  std::unique_ptr<ui::TextScreen> screen_;
  std::unique_ptr<data::Show> show_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<control::CueRunner> runner_;
  std::unique_ptr<control::RunnerContactActions> contactActions_;
  std::unique_ptr<data::DataFiles> dataFiles_;
  std::unique_ptr<platform::TickThread> tick_;
  std::unique_ptr<control::RunnerTimerStarts> timerStarts_;
  control::WeeklyTimer timer_;
  std::unique_ptr<control::ScreenServices> services_;
  std::atomic<bool> ready_{false};
  bool equipmentProbed_ = false;
  int animation_ = 0;
  ShutdownSequence shutdown_;
};

}  // namespace dimoria::shell
