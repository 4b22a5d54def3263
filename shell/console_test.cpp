#include "shell/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "control/cue_runner.h"
#include "platform/system/sim_clock.h"
#include "platform/terminal/sim_terminal.h"
#include "platform/text/sjis.h"
#include "platform/dmx/dmx_test_support.h"
#include "platform/dmx/sacn.h"
#include "platform/dmx/udp_socket.h"
#include "platform/dmx/virtual_board.h"
#include "shell/console_test_support.h"
#include "ui/keys.h"

namespace dimoria::shell {
namespace {

namespace fs = std::filesystem;
using platform::sjis;

// A board whose transport cannot be opened.
struct DeadBoard : platform::VirtualBoard {
  bool open() override { return false; }
};

fs::path freshDirectory(const std::string& name) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  auto dir = fs::temp_directory_path() / ("dimoria-console-" + name + "-" + std::to_string(stamp));
  fs::create_directories(dir);
  return dir;
}

std::map<std::string, std::string> directoryBytes(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

// The console on the headless terminal and virtual time: every 20 ms of
// it runs one engine tick; `at` runs a check once when time passes it.
struct Harness {
  fs::path dir;
  platform::SimTerminal terminal;
  platform::SimClock clock;
  platform::Files files;
  platform::VirtualBoard* board = nullptr;
  platform::VirtualContacts* contacts = nullptr;
  std::unique_ptr<Console> console;
  std::vector<std::string> utilityRuns;
  int restored = 0;
  int finished = 0;
  std::uint64_t ticked = 0;
  bool ticking = false;
  std::multimap<std::uint64_t, std::function<void()>> checks;

  explicit Harness(const std::string& name, bool writeShow = true,
                   const std::function<void(data::Show&)>& edit = {},
                   std::unique_ptr<platform::Board> useBoard = nullptr) {
    dir = freshDirectory(name);
    if (writeShow) {
      EXPECT_TRUE(writeFixtureShow(dir.string(), edit));
    }
    ConsoleEnvironment env;
    env.terminal = &terminal;
    env.clock = &clock;
    env.files = &files;
    env.config.utility.command = "true";
    env.showDirectory = dir.string();
    if (!useBoard) {
      auto virtualBoard = std::make_unique<platform::VirtualBoard>();
      board = virtualBoard.get();
      useBoard = std::move(virtualBoard);
    }
    env.board = std::move(useBoard);
    auto virtualContacts = std::make_unique<platform::VirtualContacts>();
    contacts = virtualContacts.get();
    env.contacts = std::move(virtualContacts);
    env.tickThread = false;
    env.runCommand = [this](const std::string& command, bool waitForKey) {
      utilityRuns.push_back(command + (waitForKey ? " (key)" : ""));
      return 0;
    };
    env.restoreTerminal = [this] { ++restored; };
    env.writeFinished = [this] { ++finished; };
    console = std::make_unique<Console>(std::move(env));
    terminal.onTimeAdvance = [this](std::uint64_t now) {
      while (ticking && (ticked + 1) * 20 <= now) {
        ++ticked;
        console->engine().tick();
      }
      if (!ticking) ticked = now / 20;
      while (!checks.empty() && checks.begin()->first <= now) {
        auto check = std::move(checks.begin()->second);
        checks.erase(checks.begin());
        check();
      }
    };
  }
  ~Harness() {
    console.reset();
    fs::remove_all(dir);
  }

  void at(std::uint64_t ms, std::function<void()> check) { checks.emplace(ms, std::move(check)); }
  void key(std::uint16_t word, int delayMs = 100, std::uint8_t modifiers = 0) {
    terminal.pushKey(word, delayMs, modifiers);
  }
  void text(const std::string& bytes) {
    for (char c : bytes) key(static_cast<std::uint8_t>(c), 20);
  }
  void quit() {
    key(ui::fKey(10));
    key(ui::fKey(10));
    key('y');
    key(ui::kKeyEnter);
  }
  // Start-up and the main menu; the exit code start-up gave (0 when the
  // menu ran).
  int run() {
    const int code = console->startUp();
    if (code != 0) return code;
    ticking = true;
    console->runMainMenu();
    console->shutDown();
    return 0;
  }
  std::string row(int y) const { return terminal.textAt(1, y, 80); }
  bool shows(const char* utf8) const {
    const std::string wanted = sjis(utf8);
    for (int y = 1; y <= 25; ++y) {
      if (row(y).find(wanted) != std::string::npos) return true;
    }
    return false;
  }
};

TEST(Console, AnEmptyShowDirectoryIsInitialisedOnYesYes) {
  Harness h("fresh", false);
  h.key('y');
  h.key(ui::kKeyEnter);
  h.key('y');
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter);  // the notice that all data was initialised
  bool menuShown = false;
  h.at(2000, [&] {
    menuShown = h.shows("編集メニュー") && h.shows("実行メニュー") && h.shows("内ｸﾛｯｸ");
  });
  h.key(ui::fKey(10), 2000);
  h.key(ui::fKey(10));
  h.key('y');
  h.key(ui::kKeyEnter);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(menuShown);
  for (const char* ext : {"ENV", "SCN", "CHS", "CUE", "CUX", "TPR", "DIN", "ATR", "PAT", "LMT"}) {
    EXPECT_TRUE(fs::exists(h.dir / (std::string("DMRDATA.") + ext))) << ext;
  }
  EXPECT_EQ(h.restored, 1);
  EXPECT_EQ(h.finished, 1);
  h.console->shutDown();  // once only
  EXPECT_EQ(h.finished, 1);
}

TEST(Console, RefusalsAtStartUp) {
  {  // the data cannot be read and the operator does not initialise
    Harness h("refused", false);
    h.key(ui::kKeyEnter);  // the answer starts at No
    EXPECT_EQ(h.run(), 1);
    EXPECT_TRUE(fs::is_empty(h.dir));
  }
  {  // the board does not answer: No ends with exit code 1
    Harness h("noboard", true, {}, std::make_unique<DeadBoard>());
    h.key(ui::kKeyEnter);
    EXPECT_EQ(h.run(), 1);
    EXPECT_NE(h.row(23).find("NONE"), std::string::npos);
    // No serial ports configured: none found, none opened.
    EXPECT_NE(h.row(23).find(sjis("RS-232ｲﾝﾀｰﾌｪｲｽ:無し")), std::string::npos);
    EXPECT_EQ(h.console->equipment().serialPortCount(), 0);
  }
  {  // Yes to initialise, No to really: the console starts with what it read
    Harness h("partly", false);
    h.key('y');
    h.key(ui::kKeyEnter);
    h.key(ui::kKeyEnter);
    bool menu = false;
    h.at(1000, [&] { menu = h.shows("編集メニュー"); });
    h.key(ui::fKey(10), 1000);
    h.key(ui::fKey(10));
    h.key('y');
    h.key(ui::kKeyEnter);
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(fs::is_empty(h.dir));
  }
  {  // Yes starts without it; the tick writes nothing to it
    auto dead = std::make_unique<DeadBoard>();
    platform::VirtualBoard* board = dead.get();
    Harness h("noboard-yes", true, {}, std::move(dead));
    h.key('y');
    h.key(ui::kKeyEnter);
    h.key(ui::fKey(5), 200);
    h.key(ui::fKey(5));        // start program 1
    h.key(ui::kKeyEsc, 2000);  // it runs: asked
    h.key('y');
    h.key(ui::kKeyEnter);
    h.quit();
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(board->framesWritten(), 0u);
    EXPECT_EQ(h.console->engine().mix[0], 255);
  }
}

TEST(Console, ACueBlockThatCannotBeMappedEndsThroughTheFatalScreen) {
  Harness h("fatal-store");
  ASSERT_EQ(h.console->startUp(), 0);
  bool shown = false;
  bool gateFree = false;
  // While the fatal screen waits for its key, the tick could still run.
  h.at(h.terminal.nowMs() + 900, [&] {
    shown = h.shows("致命的エラー:EMSのﾏｯﾋﾟﾝｸﾞ(get CUE)に失敗しました");
    gateFree = std::async(std::launch::async, [&] {
                 if (!h.console->show().gate.try_lock()) return false;
                 h.console->show().gate.unlock();
                 return true;
               }).get();
  });
  h.key('x', 1000);
  ASSERT_TRUE(h.console->show().store.release());
  try {
    h.console->show().store.loadProgram(0, 0);
    ADD_FAILURE() << "the fatal path returned";
  } catch (const platform::SimExit& exit) {
    EXPECT_EQ(exit.code, 1);
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(gateFree);
  h.console->shutDown();
  EXPECT_EQ(h.restored, 1);
  EXPECT_EQ(h.finished, 1);
}

TEST(Console, StartUpRemovesTheTemporaryFilesOfAKilledConsole) {
  Harness h("stale");
  // A process number above the kernel's largest: that console is gone.
  const fs::path stale = h.dir / ".DMRDATA.SCN.tmp99999999_4";
  std::ofstream(stale) << "half a scene file";
  const auto before = directoryBytes(h.dir);
  ASSERT_EQ(h.console->startUp(), 0);
  EXPECT_FALSE(fs::exists(stale));
  auto after = directoryBytes(h.dir);
  EXPECT_EQ(after.size() + 1, before.size());
  h.console->shutDown();
}

TEST(Console, TypedWordsAndTheKeysWithoutAScreen) {
  Harness h("typed");
  h.text("qltv");
  h.key(ui::kKeyEnter);
  h.text("QLTV");
  h.key(ui::kKeyEnter);
  h.text("abcdefghijklm");  // 13 characters: the next one empties the text
  h.text("qltv");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter);
  h.text("qltv");
  h.key(ui::kKeyEnter);
  platform::Cells before{}, after{};
  bool menuBefore = false;
  h.at(5000, [&] {
    before = h.terminal.shown();
    menuBefore = h.row(23).find(sjis(" 編集メニュー")) != std::string::npos;
  });
  for (int i = 0; i < 2; ++i) h.key(ui::fKey(7), 5000 / 2);  // F7 has no screen
  h.at(12000, [&] { after = h.terminal.shown(); });
  h.text("@debug");
  h.key(ui::kKeyEnter, 7000);
  h.quit();
  EXPECT_EQ(h.run(), 0);
  EXPECT_EQ(h.utilityRuns, (std::vector<std::string>{"true (key)", "true (key)"}));
  EXPECT_TRUE(h.console->debugKeys());
  EXPECT_TRUE(menuBefore);
  EXPECT_TRUE(before == after);
}

TEST(Console, TwoContactsInOneTickFireInOrder) {
  // Contact 9 starts program 2, contact 10 (solo) program 3: fired in the
  // other order both would run; in order, the solo stops program 2.
  Harness h("contacts", true, [](data::Show& show) {
    show.store.loadProgram(0, 0);
    show.store.storeProgram(1);
    show.store.storeProgram(2);
    show.contacts[8] = {1, 0, 3, data::RunOnce, {}, 0, 0};
    show.contacts[9] = {2, 0, 3, data::RunOnce, {}, 0, data::kFlagSolo};
  });
  h.at(1000, [&] {
    h.contacts->set(8, true);
    h.contacts->set(9, true);
  });
  int states[3] = {-1, -1, -1};
  bool runScreen = false;
  h.at(3000, [&] {
    runScreen = h.shows("内部クロック実行");
    for (int p = 0; p < 3; ++p) states[p] = h.console->runner().runState(p);
  });
  h.key(ui::kKeyEsc, 4000);  // program 3 runs: asked
  h.key('y');
  h.key(ui::kKeyEnter);
  h.quit();
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(runScreen);
  EXPECT_EQ(states[0], control::StateReady);
  EXPECT_NE(states[1], control::StateRun);
  EXPECT_EQ(states[2], control::StateRun);
  EXPECT_EQ(std::int16_t{h.console->show().contacts[8].triggerState}, 0);
  EXPECT_EQ(std::int16_t{h.console->show().contacts[9].triggerState}, 0);
}

// An erase whose files cannot be written says why, claims no success and
// leaves the show as it was, on disk and in memory.
TEST(Console, AFailedEraseIsReportedAndTheShowStays) {
  Harness h("erase-fails");
  const auto before = directoryBytes(h.dir);
  // The timer file cannot be replaced: it is a directory now.
  fs::remove(h.dir / "DMRDATA.TPR");
  fs::create_directory(h.dir / "DMRDATA.TPR");
  bool reported = false;
  bool claimed = false;
  h.key(ui::fKey(10));
  h.key(ui::fKey(8));
  h.key(ui::kKeyEnter);  // all data
  h.key('y');
  h.key(ui::kKeyEnter);
  h.key('y');
  h.key(ui::kKeyEnter);
  h.at(h.terminal.nowMs() + 1500, [&] { reported = h.shows("一般的なエラー"); });
  h.key(ui::kKeyEnter, 2000);  // the error box
  h.at(h.terminal.nowMs() + 2000 + 2500,
       [&] { claimed = h.shows("全てのデータが消去・初期化されました"); });
  h.key(ui::kKeyEsc, 1000);  // the pick list
  h.key(ui::kKeyEsc);        // the other menu
  h.quit();
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(reported);
  EXPECT_FALSE(claimed);
  for (const auto& [name, bytes] : before) {
    if (name == "DMRDATA.TPR") continue;
    std::ifstream in(h.dir / name, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == bytes) << name;
  }
  std::int16_t number = -1;
  EXPECT_EQ(h.console->show().store.getScene(0, &number, nullptr, nullptr), 1);
  EXPECT_EQ(number, 1);  // scene 1 of the fixture is still there
  EXPECT_EQ(h.console->show().store.countProgramLines(0), 4);
}

TEST(Console, ErasingProgramTwelveThroughTheMenuTouchesOnlyItsBytes) {
  Harness h("erase", true, [](data::Show& show) {
    show.store.loadProgram(0, 0);
    for (int p = 0; p < data::kPrograms; ++p) {
      show.store.storeProgram(p);
      for (int i = 0; i < data::kProgramLines; ++i) {
        show.cueNumbers.numbers[p][i] = static_cast<std::uint16_t>(7 + p * 3 + i);
      }
    }
  });
  const auto before = directoryBytes(h.dir);
  h.key(ui::fKey(10));
  h.key(ui::fKey(8));
  h.key('3');  // one chosen program
  h.text("12");
  h.key(ui::kKeyEnter);
  h.key('y');
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter, 300);  // the notice that it was erased
  h.key(ui::kKeyEsc);         // the pick list
  h.key(ui::kKeyEsc);         // the other menu
  h.quit();
  EXPECT_EQ(h.run(), 0);
  const auto after = directoryBytes(h.dir);
  ASSERT_EQ(before.size(), after.size());
  for (const auto& [name, bytes] : before) {
    const std::string& now = after.at(name);
    ASSERT_EQ(now.size(), bytes.size()) << name;
    std::size_t from = 0, to = 0;
    if (name == "DMRDATA.CUE") {
      from = 104500;
      to = 114000;
    } else if (name == "DMRDATA.CUX") {
      from = 11000;
      to = 12000;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i >= from && i < to) continue;
      ASSERT_EQ(now[i], bytes[i]) << name << " byte " << i;
    }
    if (to > 0) {
      EXPECT_NE(now.substr(from, to - from), bytes.substr(from, to - from)) << name;
    }
  }
  EXPECT_EQ(h.console->show().store.countProgramLines(11), 1);
  EXPECT_EQ(h.console->show().store.countProgramLines(10), 4);
}

TEST(Console, AfterEraseAllDataTheBeepsFollowTheNewSettings) {
  Harness h("beeps", true, [](data::Show& show) { show.settings.buzzer = 0; });
  int bellsBefore = -1;
  h.key(ui::fKey(10));
  h.key(ui::fKey(8));
  h.key('1');  // all data
  h.key('y');
  h.key(ui::kKeyEnter);
  h.at(650, [&] { bellsBefore = h.terminal.bells(); });
  h.key('y');
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEnter, 300);  // the notice that it was erased, with its beep
  h.key(ui::kKeyEsc);
  h.key(ui::kKeyEsc);
  h.quit();
  EXPECT_EQ(h.run(), 0);
  EXPECT_EQ(bellsBefore, 0);  // the loaded show has the buzzer off
  EXPECT_EQ(std::int16_t{h.console->show().settings.buzzer}, 1);
  EXPECT_GT(h.terminal.bells(), 0);
}

TEST(Console, AnIdleRunScreenSleepsAndACueStillFiresWithinOneTick) {
  Harness h("idle");
  h.key(ui::fKey(5));         // the run screen at 0.1 s
  h.key(ui::fKey(5), 10000);  // program 1 starts at 10.1 s: scene 1 is due at 11.1 s
  int waitsAtOne = 0, waitsAtTen = 0;
  h.at(1000, [&] { waitsAtOne = h.terminal.wokenWaits() + h.terminal.timedOutWaits(); });
  h.at(10000, [&] { waitsAtTen = h.terminal.wokenWaits() + h.terminal.timedOutWaits(); });
  data::Level before = 1, after = 0;
  h.at(11090, [&] { before = h.console->engine().mix[0]; });
  h.at(11130, [&] { after = h.console->engine().mix[0]; });
  h.key(ui::fKey(6), 1500);  // stop
  h.key(ui::kKeyEsc, 300);
  h.quit();
  EXPECT_EQ(h.run(), 0);
  // Nine idle seconds: a wait per blink turn (160 ms), not one per 5 ms.
  EXPECT_LE(waitsAtTen - waitsAtOne, 9000 / 160 + 2);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 255);
}

TEST(Console, RunScreenStartsAProgramAndHoldFreezesTheLevels) {
  Harness h("run");
  h.key(ui::fKey(5));
  h.key(ui::fKey(5), 200);  // start program 1 at about 0.3 s
  std::string atTwo, atTwoRow6, atTwoHold;
  data::Level levelBeforeHold = 0, levelInHold = 0;
  std::uint32_t timeBeforeHold = 0, timeInHold = 0;
  h.at(2600, [&] {
    atTwo = h.row(5);
    atTwoRow6 = h.row(7);
  });
  // Alt+F10 at 3.6 s, while scene 2 fades in (3.3 to 4.3 s): the level
  // stops, the clock runs.
  h.key(ui::kKeyAltF10, 3300);
  h.at(3700, [&] {
    levelBeforeHold = h.console->engine().mix[10];
    timeBeforeHold = h.console->runner().readTenths(0);
    atTwoHold = h.row(24);
  });
  h.at(4400, [&] {
    levelInHold = h.console->engine().mix[10];
    timeInHold = h.console->runner().readTenths(0);
  });
  h.key(ui::kKeyAltF10, 1000);
  h.key(ui::fKey(4), 300);
  std::string dmxLabel;
  h.at(5000, [&] { dmxLabel = h.row(6); });
  h.key(ui::kKeyEsc, 1000);
  bool asked = false;
  h.at(6200, [&] { asked = h.shows("終了してもいいですか ? "); });
  h.key(ui::kKeyEnter, 500);  // No: stays
  h.key(ui::kKeyEsc, 300);
  h.key('y');
  h.key(ui::kKeyEnter);
  h.quit();
  EXPECT_EQ(h.run(), 0);
  // Row 4 of the window is screen row 5: show time, state, mode.
  EXPECT_NE(atTwo.find("00:00:02:"), std::string::npos) << atTwo;
  EXPECT_NE(atTwo.find(" Run  "), std::string::npos) << atTwo;
  EXPECT_NE(atTwoRow6.find(" 1: S RN"), std::string::npos) << atTwoRow6;
  EXPECT_NE(atTwoRow6.find("   2. "), std::string::npos) << atTwoRow6;
  EXPECT_NE(atTwoHold.find("HLD"), std::string::npos);
  EXPECT_GT(levelBeforeHold, 0);
  EXPECT_LT(levelBeforeHold, 128);
  EXPECT_EQ(levelInHold, levelBeforeHold);
  EXPECT_GT(timeInHold, timeBeforeHold + 5);
  EXPECT_NE(dmxLabel.find(sjis("DMX512出力表示")), std::string::npos) << dmxLabel;
  EXPECT_TRUE(asked);
  // Leaving keeps the stage as it was.
  EXPECT_EQ(h.console->engine().mix[0], 255);
  EXPECT_EQ(h.console->engine().mix[10], 128);
  EXPECT_EQ(h.board->frame()[0], 255);
}

// Channel 1 of every E1.31 frame that reaches an address, in arrival order.
class WireListener {
 public:
  WireListener(const std::string& address, std::uint16_t port) {
    EXPECT_TRUE(socket_.open(*platform::udpEndpoint(address, port), "test"));
    thread_ = std::thread([this] {
      std::uint8_t buffer[700];
      while (!stop_) {
        long n = socket_.receive(buffer, sizeof buffer, 20);
        if (n < 0) continue;
        auto p = platform::parseSacnPacket(buffer, static_cast<std::size_t>(n));
        if (!p || p->startCode != 0) continue;
        std::lock_guard lock(mutex_);
        channel1_.push_back(p->slots[0]);
      }
    });
  }
  ~WireListener() {
    stop_ = true;
    thread_.join();
  }
  std::vector<int> channel1() {
    std::lock_guard lock(mutex_);
    return channel1_;
  }

 private:
  platform::UdpReceiver socket_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int> channel1_;
};

TEST(Console, BlackoutDarkensTheWireWithSacnInputAndOutputOnOneUniverse) {
  // The console sends universe 1 to itself (127.0.0.1, where its input
  // listens) and to a receiver on 127.0.0.2. Its own frames must not come
  // back as input: they would hold channel 1 at full after the blackout.
  const auto port = static_cast<std::uint16_t>(platform::testing::freeUdpPort());
  ASSERT_NE(port, 0);
  WireListener wire("127.0.0.2", port);
  platform::SacnOptions o;
  o.output = o.input = true;
  o.universe = o.inputUniverse = 1;
  o.destinations = {"127.0.0.1", "127.0.0.2"};
  o.destinationPort = o.inputPort = port;
  o.inputAddress = "127.0.0.1";
  o.cid = platform::randomCid();
  auto sacn = std::make_unique<platform::SacnBoard>(o);
  platform::SacnBoard* board = sacn.get();

  // Contact 1: solo without a program, the blackout.
  Harness h(
      "sacn-blackout", true,
      [](data::Show& show) {
        show.contacts[0] = {-1, 0, 0, data::RunOnce, {}, 0, data::kFlagSolo};
      },
      std::move(sacn));
  h.key(ui::fKey(5));
  h.key(ui::fKey(5), 200);  // program 1: channel 1 at full from about 1.3 s
  bool lit = false;
  // Virtual time runs ahead of the board's sending thread: each check gives
  // it real time to put the frame of the moment on the wire.
  auto wireShows = [&](int level) {
    return platform::testing::waitFor(
        [&] {
          const auto frames = wire.channel1();
          return !frames.empty() && frames.back() == level;
        },
        std::chrono::seconds(5));
  };
  h.at(2000, [&] {
    // Real time for the frames sent so far to reach the wire and the input.
    lit = wireShows(255);
    const auto sent = wire.channel1().size();
    EXPECT_TRUE(platform::testing::waitFor(
        [&] { return board->framesReceived() + board->ownPacketsDropped() >= sent; },
        std::chrono::seconds(5)));
  });
  h.at(2100, [&] { h.contacts->set(0, true); });
  h.at(2200, [&] { h.contacts->set(0, false); });
  data::Level mixAfter = 1;
  h.at(2600, [&] {
    mixAfter = h.console->engine().mix[0];
    wireShows(0);
  });
  h.key(ui::kKeyEsc, 3000);
  h.quit();
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(lit);
  EXPECT_EQ(mixAfter, 0);
  EXPECT_EQ(board->framesReceived(), 0u) << "its own frames were taken as input";
  EXPECT_GT(board->ownPacketsDropped(), 0u);
  // On the wire: full, then dark from the first frame after the blackout.
  const auto frames = wire.channel1();
  auto firstFull = std::find(frames.begin(), frames.end(), 255);
  ASSERT_NE(firstFull, frames.end());
  auto firstAfter = std::find_if(firstFull, frames.end(), [](int v) { return v != 255; });
  ASSERT_NE(firstAfter, frames.end()) << "the stage stayed at full";
  EXPECT_TRUE(std::all_of(firstAfter, frames.end(), [](int v) { return v == 0; }));
}

}  // namespace
}  // namespace dimoria::shell
