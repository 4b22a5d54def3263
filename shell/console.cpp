#include "shell/console.h"

#include <cstdio>
#include <new>

#include "cue/cue_display.h"
#include "disk/data_init.h"
#include "disk/data_init_menu.h"
#include "disk/other_menu.h"
#include "engine/board_access.h"
#include "engine/output_stage.h"
#include "platform/dmx/board_factory.h"
#include "platform/dmx/osc_contacts.h"
#include "platform/text/sjis.h"
#include "shell/title_screen.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/window.h"

namespace dimoria::shell {

namespace {

const std::string& s(const char* utf8) { return platform::sjis(utf8); }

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

void Console::fatal(const char* utf8) { screen_->fatalError(s(utf8)); }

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

int Console::startUp() {
  ui::TextScreen& sc = *screen_;
  // 1. The title and the wait message.
  showTitle(sc, environment_.optionK);
  sc.resetTextWindow();
  clearRow23();
  sc.setForeground(ui::kWhite);
  sc.putString(s("しばらくお待ちください..."));

  // 2-4. The record store, the players and the tables.
  waitAnimation();
  try {
    show_ = std::make_unique<data::Show>();
  } catch (const std::bad_alloc&) {
    fatal("メモリーが足りません");
  }
  // From here the beeps follow the settings: silent until they are read.
  screen_->buzzerSetting = [show = show_.get()] { return show->settings.buzzer != 0; };
  if (!show_->store.open()) fatal("ＥＭＳが確保できません");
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

  // The board and the contact source are the tick's from its first run.
  // Without a show directory (start-up then ends at its step) only the
  // virtual board can be had: the sACN source keeps its CID there.
  if (!environment_.board) {
    if (environment_.showDirectory) {
      environment_.board = platform::makeBoard(environment_.config, *environment_.showDirectory);
    } else if (environment_.config.dmx.output == platform::DmxOutput::Virtual &&
               environment_.config.dmx.input == platform::DmxInput::None) {
      environment_.board = platform::makeBoard(environment_.config, "");
    }
  }
  if (!environment_.contacts) {
    std::string error;
    environment_.contacts = platform::makeContactSource(environment_.config, &error);
  }
  engine_->board = environment_.board.get();
  engine_->contacts = environment_.contacts.get();

  // 5. The engine tick (the store lock keeps it from level work until the
  // data is in).
  sc.hooks.toggleHold = [this] { return engine::toggleHold(*engine_) != 0; };
  sc.hooks.holdState = [this] { return engine_->hold.load() != 0; };
  sc.hooks.freeTicks = &engine_->freeTicks;
  if (environment_.tickThread) {
    tick_ = std::make_unique<platform::TickThread>([this] { engine_->tick(); });
    tick_->start();
  }

  // 8. MIDI.
  waitAnimation();
  if (!environment_.equipment) {
    environment_.equipment = control::makeOutsideEquipment(environment_.config);
  }
  runner_->setEquipment(environment_.equipment.get());
  equipmentProbed_ = true;
  clearRow23();
  row23(control::midiProbeTexts(environment_.equipment->probeMidi()));
  // 9. The serial ports.
  environment_.equipment->probeSerial();
  row23(control::serialProbeTexts(environment_.equipment->serialPresent(),
                                  environment_.equipment->serialPortCount()));
  // 10. The interface board.
  sc.putString(s("   DMXｲﾝﾀｰﾌｪｲｽ:"));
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
  if (!acceptBoardProbe(answered, dialogs())) return 1;

  // 11. The show directory.
  if (!environment_.showDirectory) fatal("実行デｲレクトリが見つかりません");
  // 12. The directory that stands for drive A.
  floppyDir_ = environment_.config.floppy.dir;

  // 13. The data files.
  dataFiles_ = std::make_unique<data::DataFiles>(*show_, *environment_.clock,
                                                 *environment_.showDirectory,
                                                 environment_.files);
  const LoadResult loaded = loadOrInitialise(
      [this] {
        return dataFiles_->loadAll() == 1;
      },
      [this] { disk::initialiseAllData(*show_, *dataFiles_); }, dialogs());
  if (loaded == LoadResult::Refused) return 1;
  show_->store.storeLock = 0;

  // 14. No contact input stays triggered from before.
  control::clearContactTriggers(*show_);
  // 15. The send flavour.
  engine::setSendFlavour(*engine_, show_->settings.sendFlavour);
  // 17. The serial ports' lines.
  environment_.equipment->setUpSerialPorts(show_->settings);
  // 18.
  sc.paintDesktop();
  sc.resetTextWindow();

  runUi_ = std::make_unique<control::TextScreenRunUi>(sc);
  menuUi_ = std::make_unique<disk::TextScreenMenuUi>(
      sc, [this] { showTitle(*screen_, environment_.optionK); });
  mainMenuUi_ = std::make_unique<TextScreenMainMenuUi>(sc, environment_.optionK);
  return 0;
}

void Console::autostart() {
  if (show_->settings.autostart != 1 || !weeklyTimerRun) return;
  ui::TextScreen& sc = *screen_;
  for (int i = 0; i < 4; ++i) {
    clearRow23();
    sc.setForeground(i % 2 == 0 ? ui::kYellow : ui::kLightRed);
    sc.putString(s("オートスタートします  ＞＞＞＞＞"));
    sc.pauseMs(500);
  }
  clearRow23();
  weeklyTimerRun(1);
}

void Console::runInternalClock(int entryMode) {
  control::RunScreenContext context{
      *show_,
      *engine_,
      *runner_,
      *environment_.clock,
      *runUi_,
      *contactActions_,
      runMemory_,
      debugKeys_,
      [this](int p, int line) { return cue::cueLinePieces(*show_, cueView_, p, line); },
      [this] { screen_->beepOk(); },
      [this] { dataFiles_->saveSettings(); },
      pollWeeklyTimer};
  control::runInternalClock(context, entryMode);
}

void Console::runUtilityWord() {
  const std::string& command = environment_.config.utility.command;
  if (command.empty() || !environment_.runUtility) return;
  environment_.runUtility(command);
}

void Console::runMainMenu() {
  MainMenuActions a;
  a.help = [this] { ui::showHelp(*screen_, ui::kHelpMainMenu); };
  if (timerEditor) a.timerEditor = timerEditor;
  a.internalClock = [this](int mode) { runInternalClock(mode); };
  if (weeklyTimerRun) a.weeklyTimerRun = [this] { weeklyTimerRun(0); };
  a.otherMenu = [this] {
    disk::OtherMenuActions other;
    other.dataInitMenu = [this] {
      disk::DataInitActions init;
      init.initialiseAllData = [this] { disk::initialiseAllData(*show_, *dataFiles_); };
      init.clearProgram = [this](int p) { disk::clearProgram(*show_, p); };
      init.saveAllPrograms = [this] { dataFiles_->saveAllPrograms(); };
      init.saveProgram = [this](int p) { dataFiles_->saveProgram(p); };
      disk::runDataInitMenu(*menuUi_, init);
    };
    return disk::runOtherMenu(*menuUi_, environment_.optionX, other);
  };
  a.runUtility = [this] { runUtilityWord(); };
  a.firstTriggered = [this] { return control::firstTriggered(*show_, [this] { screen_->beepOk(); }); };
  a.fireContact = [this](int i) { return control::fireContact(*show_, *contactActions_, i); };
  a.setTriggersArmed = [this](bool armed) { engine_->triggersArmed = armed ? 1 : 0; };
  shell::runMainMenu(*mainMenuUi_, a, debugKeys_);
}

}  // namespace dimoria::shell
