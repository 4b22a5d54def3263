// dimoria: the console. Reads the switches and dimoria.toml before the
// terminal is touched, then runs start-up, the main menu and the orderly
// shut-down, which also runs after a fatal error and on SIGTERM or SIGHUP.
#include <atomic>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dmx/board_factory.h"
#include "platform/timecode/timecode_input.h"
#include "platform/dmx/osc_contacts.h"
#include "platform/system/child_process.h"
#include "platform/system/descriptors.h"
#include "platform/config/config.h"
#include "platform/system/files.h"
#include "platform/system/linux_clock.h"
#include "platform/system/log.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/system/show_directory.h"
#include "platform/system/show_lock.h"
#include "platform/system/shutdown_signals.h"
#include "platform/terminal/stdin_key.h"
#include "platform/web/mirrored_terminal.h"
#include "platform/web/web_server.h"
#include "shell/check.h"
#include "shell/command_line.h"
#include "shell/console.h"

using namespace dimoria;

namespace {

shell::Console* gConsole = nullptr;

// A fatal error ends the program through std::exit; the shut-down still
// runs.
void shutDownAtExit() {
  if (!gConsole) return;
  gConsole->shutDown();
  platform::logNotice("shut down after a fatal error (exit code 1)");
  platform::closeLog();
}

// SIGTERM and SIGHUP, noticed at the next key wait or pause.
void shutDownOnSignal(int signalNumber) {
  if (gConsole) gConsole->shutDown();
  platform::logNotice("shut down on signal " + std::to_string(signalNumber) + " (exit code " +
                      std::to_string(128 + signalNumber) + ")");
  platform::closeLog();
  platform::endProcessNow(128 + signalNumber);
}

void logStartUp(const std::optional<std::string>& showDirectory, const std::string& configFile,
                bool configExists, const platform::Config& config) {
  std::string configText = "none";
  if (!configFile.empty()) configText = configFile + (configExists ? "" : " (not there: defaults)");
  platform::logNotice(std::string("Dimoria ") + DIMORIA_VERSION + " starting, show directory " +
                      (showDirectory ? *showDirectory : std::string("none")) + ", configuration " +
                      configText);
  for (const std::string& line : shell::describeConfig(config)) platform::logInfo(line);
}

void logReady(shell::Console& c) {
  std::string text = "ready: MIDI ";
  text += c.equipment().midiPresent() ? "present" : "none";
  text += ", RS-232 ";
  text += c.equipment().serialPresent() > 0
              ? std::to_string(c.equipment().serialPortCount()) + " ports"
              : std::string("none");
  text += ", DMX board ";
  text += c.engine().boardPresent.load() ? "answers" : "does not answer (started without it)";
  platform::logNotice(text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const shell::CommandLine commandLine = shell::parseCommandLine(arguments, shell::refuseSwitch);
  if (!commandLine.accepted()) return 1;
  if (commandLine.help) {
    std::fputs(shell::usageText(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (commandLine.version) {
    std::printf("dimoria %s\n", DIMORIA_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (commandLine.check) {
    platform::Files files;
    const int result = shell::runCheck(files, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.good() ? result : 1;
  }

  platform::Files files;
  const platform::ShowDirectory showDirectory = platform::openShowDirectory(files);
  // Without a show directory only $DIMORIA_CONFIG can name the file; start-up
  // then stops at its directory step.
  const std::string configFile = shell::configFileFor(showDirectory.path);
  platform::ConfigResult config;
  if (!configFile.empty()) {
    config = platform::loadConfigFile(configFile);
  } else {
    config.config = platform::Config{};
  }
  if (!config.config) {
    std::fprintf(stderr, "dimoria: %s\n", config.error.c_str());
    return 1;
  }
  // $DIMORIA_LOG_SOCKET names a datagram socket that stands in for /dev/log.
  const char* logSocket = std::getenv("DIMORIA_LOG_SOCKET");
  platform::openLog(logSocket ? logSocket : "");
  logStartUp(showDirectory.path, configFile, !configFile.empty() && files.exists(configFile),
             *config.config);

  std::string error;
  // One console per show: a second one stops here, before it sends, writes
  // or touches the terminal.
  std::unique_ptr<platform::ShowLock> showLock;
  if (showDirectory.path) {
    showLock = platform::ShowLock::take(*showDirectory.path, error);
    if (!showLock) {
      std::fprintf(stderr, "dimoria: %s\n", error.c_str());
      return 1;
    }
  }
  // The contact source listens before the terminal is touched, so a port
  // that cannot be had is an error the operator sees, not a silent console
  // without contacts.
  std::unique_ptr<platform::ContactSource> contacts;
  if (config.config->contacts.source != platform::ContactSourceKind::None) {
    contacts = platform::makeContactSource(*config.config, &error);
    if (!contacts) {
      std::fprintf(stderr, "dimoria: contacts: %s\n", error.c_str());
      platform::logError("contacts: " + error);
      return 1;
    }
  }
  // sACN and Art-Net open before the terminal too: a port another program
  // holds, or an interface that is not there, stops the start-up here.
  // Art-Net timecode comes through the Art-Net input when the board listens
  // on the Art-Net port, so both share its bind address and allowed senders.
  platform::TimecodeInputOptions timecodeOptions;
  timecodeOptions.boardListens = config.config->dmx.output == platform::DmxOutput::Artnet ||
                                 config.config->dmx.input == platform::DmxInput::Artnet;
  std::unique_ptr<platform::TimecodeInput> timecode =
      platform::makeTimecodeInput(*config.config, timecodeOptions);
  platform::BoardEndpoints endpoints;
  endpoints.artnetTimecodeTap = platform::artnetTap(timecode.get());
  std::unique_ptr<platform::Board> board =
      platform::openNetworkBoard(*config.config, &error, endpoints);
  if (!board && !error.empty()) {
    std::fprintf(stderr, "dimoria: dmx: %s\n", error.c_str());
    platform::logError("dmx: " + error);
    return 1;
  }
  // An Art-Net port that cannot be had stops the start-up like the DMX
  // ports; a MIDI or audio device that is not there yet is tried again when
  // the external-clock screen opens.
  if (timecode) {
    if (timecode->open()) {
      platform::logInfo("timecode: " + timecode->describe());
    } else if (config.config->timecode.source == platform::TimecodeSourceKind::Artnet) {
      std::fprintf(stderr, "dimoria: timecode: %s\n", timecode->error().c_str());
      platform::logError("timecode: " + timecode->error());
      return 1;
    } else {
      platform::logWarning("timecode: " + timecode->error());
    }
  }
  // The web view listens before the terminal is touched too; it shows
  // the console once start-up has made it.
  std::unique_ptr<platform::WebServer> web;
  std::unique_ptr<platform::MirroredTerminal> mirror;
  // Read by the web server's thread: set once each is made, cleared
  // before the console ends.
  std::atomic<platform::MirroredTerminal*> webMirror{nullptr};
  std::atomic<shell::Console*> webConsole{nullptr};
  if (!config.config->web.listen.empty()) {
    platform::WebServer::Sources sources;
    sources.snapshot = [&webMirror, &webConsole](platform::WebFrame& frame) {
      if (auto* m = webMirror.load()) m->snapshot(frame.cells);
      if (auto* c = webConsole.load()) c->webSnapshot(frame);
    };
    sources.sendKey = [&webMirror](const platform::KeyEvent& key) {
      auto* m = webMirror.load();
      return m && m->inject(key);
    };
    sources.setMaster = [&webConsole](int percent) {
      if (auto* c = webConsole.load()) c->setMaster(percent);
    };
    web = std::make_unique<platform::WebServer>(config.config->web, sources);
    if (!web->start(&error)) {
      std::fprintf(stderr, "dimoria: %s\n", error.c_str());
      return 1;
    }
  }
  platform::ignoreJobControlStops();
  std::unique_ptr<platform::NcursesTerminal> terminal = platform::NcursesTerminal::open(error);
  if (!terminal) {
    std::fprintf(stderr, "dimoria: %s\n", error.c_str());
    platform::logError(error);
    return 1;
  }
  if (web) {
    mirror = std::make_unique<platform::MirroredTerminal>(*terminal);
    webMirror = mirror.get();
  }
  platform::LinuxClock clock;

  shell::ConsoleEnvironment environment;
  environment.terminal = mirror ? static_cast<platform::Terminal*>(mirror.get()) : terminal.get();
  environment.clock = &clock;
  environment.files = &files;
  environment.config = *config.config;
  environment.optionK = commandLine.optionK;
  environment.optionX = commandLine.optionX;
  environment.showDirectory = showDirectory.path;
  environment.showDirectoryError = showDirectory.error;
  environment.contacts = std::move(contacts);
  environment.board = std::move(board);
  environment.timecode = std::move(timecode);
  platform::NcursesTerminal* term = terminal.get();
  environment.runCommand = [term](const std::string& command, bool waitForKey) {
    term->suspend();
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
    const std::optional<int> code = platform::runCommand(command);
    if (waitForKey) platform::waitForOneKey(0);
    term->resume();
    return code ? *code : -1;
  };
  environment.restoreTerminal = [] { platform::restoreTerminal(); };
  environment.writeFinished = [] {
    std::fputs("終了しました\n", stdout);
    std::fflush(stdout);
  };

  shell::Console console(std::move(environment));
  webConsole = &console;
  gConsole = &console;
  std::atexit(shutDownAtExit);
  terminal->setTerminationHandler(shutDownOnSignal);

  const int refused = console.startUp();
  if (refused != 0) {
    if (web) web->stop();
    console.shutDown();
    gConsole = nullptr;
    platform::logNotice("shut down: start-up refused at a question (exit code 1)");
    return refused;
  }
  // What the libraries opened at start-up (OLA's client, ALSA) is made
  // close-on-exec like the console's own descriptors.
  platform::markDescriptorsCloseOnExec();
  logReady(console);
  console.autostart();
  console.runMainMenu();
  if (web) web->stop();
  console.shutDown();
  gConsole = nullptr;
  platform::logNotice("shut down: the operator quit (exit code 0)");
  platform::closeLog();
  return 0;
}
