// dimoria: the console. Reads the switches and dimoria.toml before the
// terminal is touched, then runs start-up, the main menu and the orderly
// shut-down, which also runs after a fatal error and on SIGTERM or SIGHUP.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/dmx/board_factory.h"
#include "platform/dmx/osc_contacts.h"
#include "platform/system/child_process.h"
#include "platform/config/config.h"
#include "platform/system/files.h"
#include "platform/system/linux_clock.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/system/show_directory.h"
#include "platform/system/shutdown_signals.h"
#include "platform/terminal/stdin_key.h"
#include "shell/command_line.h"
#include "shell/console.h"
#include "shell/timer_wiring.h"

using namespace dimoria;

namespace {

shell::Console* gConsole = nullptr;

// A fatal error ends the program through std::exit; the shut-down still
// runs.
void shutDownAtExit() {
  if (gConsole) gConsole->shutDown();
}

// SIGTERM and SIGHUP, noticed at the next key wait or pause.
void shutDownOnSignal(int signalNumber) {
  if (gConsole) gConsole->shutDown();
  platform::endProcessNow(128 + signalNumber);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const shell::CommandLine commandLine = shell::parseCommandLine(arguments, shell::refuseSwitch);
  if (!commandLine.accepted()) return 1;

  platform::Files files;
  const platform::ShowDirectory showDirectory = platform::openShowDirectory(files);
  // Without a show directory only $DIMORIA_CONFIG can name the file; start-up
  // then stops at its directory step.
  const char* named = std::getenv("DIMORIA_CONFIG");
  platform::ConfigResult config;
  if (showDirectory.path) {
    config = platform::loadConfigFile(platform::configPath(*showDirectory.path));
  } else if (named && *named) {
    config = platform::loadConfigFile(named);
  } else {
    config.config = platform::Config{};
  }
  if (!config.config) {
    std::fprintf(stderr, "dimoria: %s\n", config.error.c_str());
    return 1;
  }

  std::string error;
  // The contact source listens before the terminal is touched, so a port
  // that cannot be had is an error the operator sees, not a silent console
  // without contacts.
  std::unique_ptr<platform::ContactSource> contacts;
  if (config.config->contacts.source != platform::ContactSourceKind::None) {
    contacts = platform::makeContactSource(*config.config, &error);
    if (!contacts) {
      std::fprintf(stderr, "dimoria: contacts: %s\n", error.c_str());
      return 1;
    }
  }
  // sACN and Art-Net open before the terminal too: a port another program
  // holds, or an interface that is not there, stops the start-up here.
  std::unique_ptr<platform::Board> board =
      platform::openNetworkBoard(*config.config, &error);
  if (!board && !error.empty()) {
    std::fprintf(stderr, "dimoria: dmx: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<platform::NcursesTerminal> terminal = platform::NcursesTerminal::open(error);
  if (!terminal) {
    std::fprintf(stderr, "dimoria: %s\n", error.c_str());
    return 1;
  }
  platform::LinuxClock clock;

  shell::ConsoleEnvironment environment;
  environment.terminal = terminal.get();
  environment.clock = &clock;
  environment.files = &files;
  environment.config = *config.config;
  environment.optionK = commandLine.optionK;
  environment.optionX = commandLine.optionX;
  environment.showDirectory = showDirectory.path;
  environment.showDirectoryError = showDirectory.error;
  environment.contacts = std::move(contacts);
  environment.board = std::move(board);
  platform::NcursesTerminal* term = terminal.get();
  environment.runUtility = [term](const std::string& command) {
    term->suspend();
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
    platform::runCommand(command);  // a program that cannot start is not reported
    platform::waitForOneKey(0);
    term->resume();
  };
  environment.restoreTerminal = [] { platform::restoreTerminal(); };
  environment.writeFinished = [] {
    std::fputs("終了しました\n", stdout);
    std::fflush(stdout);
  };

  shell::Console console(std::move(environment));
  shell::wireWeeklyTimer(console, clock);
  gConsole = &console;
  std::atexit(shutDownAtExit);
  terminal->setTerminationHandler(shutDownOnSignal);

  const int refused = console.startUp();
  if (refused != 0) {
    console.shutDown();
    gConsole = nullptr;
    return refused;
  }
  console.autostart();
  console.runMainMenu();
  console.shutDown();
  gConsole = nullptr;
  return 0;
}
