#include "shell/console.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "cue/cue_display.h"
#include "data/cue_line.h"
#include "disk/data_init.h"
#include "engine/board_access.h"
#include "engine/output_stage.h"
#include "platform/system/log.h"
#include "platform/dmx/board_factory.h"
#include "platform/dmx/osc_contacts.h"
#include "platform/text/sjis.h"
#include "control/called_run.h"
#include "control/timer_screens.h"
#include "shell/main_menu.h"
#include "shell/menu_tables.h"
#include "ui/title_screen.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/save_failure.h"
#include "ui/window.h"

namespace dimoria::shell {

namespace {

using platform::sjis;

constexpr int kMessageRow = 23;

}  // namespace

Console::Console(ConsoleEnvironment environment) : environment_(std::move(environment)) {
  screen_ = std::make_unique<ui::TextScreen>(*environment_.terminal);
  screen_->font = platform::loadScreenFont();
  // Beeps stay silent until the settings are read.
  screen_->buzzerOn = false;
  screen_->paintDesktop();
  // The shut-down steps run last-added first: the tick stops, the board
  // closes (an sACN source sends its stream-terminated packets), the
  // contact source and the outside equipment shut down, the terminal is
  // restored and the last line written.
  shutdown_.add([this] {
    if (environment_.writeFinished) environment_.writeFinished();
  });
  shutdown_.add([this] {
    if (environment_.restoreTerminal) environment_.restoreTerminal();
  });
  shutdown_.add([this] {
    if (equipmentProbed_ && environment_.equipment) environment_.equipment->shutDown();
  });
  shutdown_.add([this] {
    if (engine_) {
      platform::GateHold hold(show_->gate);
      engine_->contacts = nullptr;
    }
    environment_.contacts.reset();
  });
  shutdown_.add([this] {
    if (environment_.timecode) environment_.timecode->close();
    if (environment_.timecodeOut) environment_.timecodeOut->close();
  });
  shutdown_.add([this] {
    if (environment_.board) environment_.board->close();
  });
  shutdown_.add([this] {
    if (tick_) tick_->stop();
    if (show_) show_->store.storeLock = 1;
  });
}

Console::~Console() { shutDown(); }

void Console::shutDown() { shutdown_.run(); }

void Console::clearRow23() {
  ui::TextScreen& sc = *screen_;
  sc.resetTextWindow();
  sc.gotoXY(1, kMessageRow);
  sc.setForeground(ui::kWhite);
  sc.setBackground(ui::kBlack);
  sc.putSpaces(80);
  sc.gotoXY(5, kMessageRow);
}

void Console::row23(const std::vector<control::ProbeText>& texts) {
  for (const auto& text : texts) {
    screen_->setForeground(text.colour);
    screen_->putString(text.text);
  }
  screen_->setForeground(ui::kWhite);
}

void Console::waitAnimation() {
  ui::TextScreen& sc = *screen_;
  const int x = sc.whereX();
  const int y = sc.whereY();
  sc.gotoXY(32, kMessageRow);
  sc.setForeground(ui::kWhite);
  sc.putString(animation_++ % 2 == 0 ? "(^^)" : "(--)");
  sc.gotoXY(x, y);
  sc.refreshScreen();
}

void Console::fatal(const char* utf8) { screen_->fatalError(sjis(utf8)); }

StartupDialogs Console::dialogs() {
  StartupDialogs d;
  d.messageBox = [this](const std::string& a, const std::string& b, int mode) {
    return ui::messageBox(*screen_, a, b, mode) == 1;
  };
  d.saveScreen = [this] { screen_->saveScreen(); };
  d.restoreScreen = [this] { screen_->restoreScreen(); };
  d.beepError = [this] { screen_->beepError(); };
  d.beepOk = [this] { screen_->beepOk(); };
  return d;
}

// Start-up runs these steps in order; a step that returns an exit code ends
// it there. Fatal failures end the program through the screen.
int Console::startUp() {
  using Step = int (Console::*)();
  static constexpr struct {
    const char* name;
    Step run;
  } kSteps[] = {
      {"title and wait message", &Console::showWaitMessage},
      {"record store and tables", &Console::makeShow},
      {"players and cue runner", &Console::makeEngine},
      {"board and contact source", &Console::connectBoard},
      {"engine tick", &Console::startTick},
      {"MIDI and serial probes", &Console::probeEquipment},
      {"interface board probe", &Console::probeInterfaceBoard},
      {"data files", &Console::loadData},
      {"settings into effect", &Console::applySettings},
      {"screen services", &Console::makeServices},
  };
  for (const auto& step : kSteps) {
    const int code = (this->*step.run)();
    if (code != 0) return code;
  }
  return 0;
}

int Console::showWaitMessage() {
  ui::TextScreen& sc = *screen_;
  ui::showTitle(sc, environment_.optionK);
  sc.resetTextWindow();
  clearRow23();
  sc.setForeground(ui::kWhite);
  sc.putString(sjis("しばらくお待ちください..."));
  return 0;
}

int Console::makeShow() {
  waitAnimation();
  try {
    show_ = std::make_unique<data::Show>();
  } catch (const std::bad_alloc&) {
    fatal("メモリーが足りません");
  }
  // From here the beeps follow the settings: silent until they are read.
  screen_->buzzerSetting = [show = show_.get()] { return show->settings.buzzer != 0; };
  if (!show_->store.open()) fatal("ＥＭＳが確保できません");
  // A cue block that cannot be mapped ends the program through the screen
  // and the orderly shut-down (the store calls this outside its lock).
  show_->store.setFatalHandler([this](const char* utf8) { fatal(utf8); });
  return 0;
}

int Console::makeEngine() {
  waitAnimation();
  try {
    engine_ = std::make_unique<engine::Engine>(*show_);
    runner_ = std::make_unique<control::CueRunner>(*engine_);
    contactActions_ = std::make_unique<control::RunnerContactActions>(*runner_);
  } catch (const std::bad_alloc&) {
    fatal("メモリーが足りません");
  }
  engine_->optionK = environment_.optionK;
  // A tick that changed what the screen shows ends the screen's key wait.
  engine_->onShownChange = [terminal = environment_.terminal] { terminal->wake(); };
  return 0;
}

// The board and the contact source are the tick's from its first run.
int Console::connectBoard() {
  if (!environment_.board) environment_.board = platform::makeBoard(environment_.config);
  if (!environment_.contacts) {
    std::string error;
    environment_.contacts = platform::makeContactSource(environment_.config, &error);
  }
  engine_->board = environment_.board.get();
  engine_->contacts = environment_.contacts.get();
  return 0;
}

// The store lock keeps the tick from level work until the data is in.
int Console::startTick() {
  screen_->hooks.toggleHold = [this] { return engine::toggleHold(*engine_) != 0; };
  screen_->hooks.holdState = [this] { return engine_->hold.load() != 0; };
  screen_->hooks.outputFault = [this] {
    return environment_.board && environment_.board->outputFailing();
  };
  screen_->hooks.freeTicks = [this] { return engine_->freeTicksNow(); };
  screen_->hooks.wallMsIntoSecond = [clock = environment_.clock] {
    return clock ? clock->msIntoSecond() : -1;
  };
  if (environment_.tickThread) {
    tick_ = std::make_unique<platform::TickThread>([this](bool catchUp) {
      engine_->tick(catchUp);
      engine_->flushOutput();
    });
    // While nothing moves the tick sleeps until a change rings it or a
    // keep-alive is due.
    engine_->connectDoorbell();
    tick_->setQuiet(
        &engine_->doorbell, [this] { return engine_->quietTicks(); },
        [this](std::uint32_t ticks) { engine_->skipTicks(ticks); });
    engine_->tickThread = tick_.get();
    tick_->start();
  }
  return 0;
}

int Console::probeEquipment() {
  waitAnimation();
  if (!environment_.equipment) {
    environment_.equipment = control::makeOutsideEquipment(environment_.config);
  }
  runner_->setEquipment(environment_.equipment.get());
  equipmentProbed_ = true;
  clearRow23();
  row23(control::midiProbeTexts(environment_.equipment->probeMidi()));
  environment_.equipment->probeSerial();
  row23(control::serialProbeTexts(environment_.equipment->serialPresent(),
                                  environment_.equipment->serialPortsOpen()));
  return 0;
}

int Console::probeInterfaceBoard() {
  ui::TextScreen& sc = *screen_;
  sc.putString(sjis("   DMXｲﾝﾀｰﾌｪｲｽ:"));
  const bool answered = engine::probeBoard(*engine_) == 1;
  if (answered) {
    row23({{"OK", ui::kYellow}});
    {
      platform::GateHold hold(show_->gate);
      engine_->board->zeroInputLevels();
    }
    engine::readHandshake(*engine_);
  } else {
    row23({{"NONE", ui::kRed}});
  }
  sc.refreshScreen();
  return acceptBoardProbe(answered, dialogs()) ? 0 : 1;
}

int Console::loadData() {
  if (!environment_.showDirectory) fatal("実行デｲレクトリが見つかりません");
  dataFiles_ = std::make_unique<data::DataFiles>(*show_, *environment_.clock,
                                                 *environment_.showDirectory, environment_.files);
  // Temporary files of a console killed while saving go first.
  dataFiles_->recoverInterruptedSaves();
  const LoadResult loaded =
      loadOrInitialise([this] { return dataFiles_->loadAll() == 1; },
                       [this] { disk::initialiseAllData(*show_, *dataFiles_); }, dialogs());
  if (loaded == LoadResult::Refused) return 1;
  show_->store.storeLock = 0;
  engine_->wakeTick();
  return 0;
}

// No contact input stays triggered from before; the send flavour and the
// serial lines as the settings say; then the empty desktop.
int Console::applySettings() {
  control::clearContactTriggers(*show_);
  engine::setSendFlavour(*engine_, show_->settings.sendFlavour);
  environment_.equipment->setUpSerialPorts(show_->settings);
  screen_->paintDesktop();
  screen_->resetTextWindow();
  return 0;
}

int Console::makeServices() {
  timerStarts_ = std::make_unique<control::RunnerTimerStarts>(*engine_, *runner_);
  services_ = std::make_unique<control::ScreenServices>(
      *screen_, *show_, *engine_, *runner_, *contactActions_, *timerStarts_, timer_, *dataFiles_,
      *environment_.clock, *environment_.equipment, environment_.config,
      *environment_.showDirectory);
  control::ScreenServices& s = *services_;
  s.optionK = environment_.optionK;
  s.optionX = environment_.optionX;
  // The run screen dims lines by the display mode the cue editor keeps.
  s.cueLine = [this, &s](int p, int line) {
    return cue::cueLinePieces(*show_, s.memory.get<cue::CueViewState>(), p, line);
  };
  s.runCommand = environment_.runCommand;
  // Called run as the configuration presets it; GO from outside wakes the
  // screen's key wait like a key.
  for (int program : environment_.config.run.calledPrograms) runner_->setCalled(program - 1, true);
  control::RemoteCalls& calls = s.memory.get<control::RemoteCalls>();
  calls.wake = [terminal = environment_.terminal] { terminal->wake(); };
  // The contact port's show messages: the master acts at once (the tick
  // reads it), GO, BACK and GO to cue wait for the run screen's pass.
  if (auto* osc = dynamic_cast<platform::OscContacts*>(environment_.contacts.get())) {
    osc->setRunHandler([this, &calls](const platform::RunMessage& m) {
      if (m.kind == platform::RunMessage::Master) {
        engine_->grandMaster = static_cast<std::uint8_t>(std::lround(m.master * 255.0f));
        engine_->wakeTick();
        return;
      }
      const control::RemoteCall::Kind kind =
          m.kind == platform::RunMessage::Go     ? control::RemoteCall::Go
          : m.kind == platform::RunMessage::Back ? control::RemoteCall::Back
                                                 : control::RemoteCall::GoTo;
      calls.post({kind, m.program, m.cueTenths});
    });
  }
  if (!environment_.timecode) {
    environment_.timecode = platform::makeTimecodeInput(environment_.config);
    if (environment_.timecode && !environment_.timecode->open()) {
      platform::logWarning("timecode: " + environment_.timecode->error());
    }
  }
  s.timecode = environment_.timecode.get();
  if (!environment_.timecodeOut) {
    environment_.timecodeOut = platform::makeTimecodeOutput(environment_.config);
    if (environment_.timecodeOut && !environment_.timecodeOut->open()) {
      platform::logWarning("timecode send: " + environment_.timecodeOut->error());
      environment_.timecodeOut.reset();
    } else if (environment_.timecodeOut) {
      platform::logInfo("timecode send: " + environment_.timecodeOut->describe());
    }
  }
  s.timecodeOut = environment_.timecodeOut.get();
  if (tick_) {
    s.pauseTick = [this](bool paused) {
      if (paused) {
        tick_->pause();
      } else {
        tick_->resume();
      }
    };
  }
  ready_ = true;
  return 0;
}

void Console::webSnapshot(platform::WebFrame& frame) {
  if (!ready_.load()) return;
  platform::GateReadHold hold(show_->gate);
  std::memcpy(frame.dmx.data(), engine_->frame, frame.dmx.size());
  std::memcpy(frame.control.data(), engine_->mix, frame.control.size());
  for (int p = 0; p < data::kPrograms; ++p) {
    const engine::Player& player = engine_->players[p];
    platform::WebPlayer& out = frame.players[static_cast<std::size_t>(p)];
    out.state = runner_->runStateLocked(player);
    out.tenths = player.showTime;
    out.cue =
        player.currentLine < 0 ? "" : data::cueNumberText(show_->cueNumbers, p, player.currentLine);
  }
  frame.hold = engine_->hold.load() != 0;
  frame.outputFault = environment_.board && environment_.board->outputFailing();
  frame.percent = show_->settings.sceneViewMode < 5;
  frame.master = engine::masterPercent(engine_->grandMaster.load());
}

void Console::setMaster(int percent) {
  if (!ready_.load()) return;
  engine_->grandMaster = engine::masterLevelOfPercent(percent);
  engine_->wakeTick();
}

void Console::autostart() {
  if (show_->settings.autostart != 1) return;
  ui::TextScreen& sc = *screen_;
  for (int i = 0; i < 4; ++i) {
    clearRow23();
    sc.setForeground(i % 2 == 0 ? ui::kYellow : ui::kLightRed);
    sc.putString(sjis("オートスタートします  ＞＞＞＞＞"));
    sc.pauseMs(500);
  }
  clearRow23();
  control::runWeeklyTimer(*services_, true);
}

void Console::runMainMenu() { shell::runMainMenu(*services_, mainMenuEntries()); }

}  // namespace dimoria::shell
