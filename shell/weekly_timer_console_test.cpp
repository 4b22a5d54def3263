/*
 * Runs the whole console headless through the weekly timer: opening the editor, arming the run
 * screen, starting lines on time and the autostart. Each test builds a TimerHarness with an edited
 * show, gives it a wall clock and a list of timed keys, and calls run(), which returns once the
 * keys have quit the main menu. While it runs, each move of virtual time drives the engine ticks,
 * the wall clock and then the test's watch function. The watch functions only record what is on
 * screen and in the runner at chosen moments; the expectations are checked after run() returns.
 */
#include "shell/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "data/timer_table.h"
#include "platform/system/sim_clock.h"
#include "platform/terminal/sim_terminal.h"
#include "platform/text/sjis.h"
#include "platform/dmx/virtual_board.h"
#include "shell/console_test_support.h"
#include "ui/keys.h"

namespace dimoria::shell {
namespace {

namespace fs = std::filesystem;
using platform::sjis;

constexpr std::int32_t kNine = 9 * 36000;  // 09:00:00 in tenths

// The console with its weekly timer, headless on virtual time:
// every 20 ms runs one engine tick, and the wall clock is a function of
// the virtual time since start-up ended (`wallClock`), so a test can pass
// through a day in a second. Keys are scripted at times after start-up.
struct TimerHarness {
  // A directory of its own for each harness, holding the fixture show and what the console writes;
  // the destructor removes it.
  fs::path dir;
  platform::SimTerminal terminal;
  platform::SimClock clock;
  platform::Files files;
  std::unique_ptr<Console> console;
  // May stay empty, and the simulated clock is then left alone. It is given the milliseconds since
  // start-up ended and must be set before run().
  std::function<platform::CivilTime(std::uint64_t ms)> wallClock;
  // Runs after every move of virtual time, with the time since start-up.
  std::function<void(std::uint64_t ms)> watch;
  // Terminal time in milliseconds when startUp() returned; the zero point for wallClock, watch and
  // the key times.
  std::uint64_t startedAt = 0;
  std::uint64_t lastKeyAt = 0;
  // Number of the last 20 ms step that was ticked, counted from the terminal's time zero and not
  // from start-up.
  std::uint64_t ticked = 0;
  // Keeps the time hook idle until start-up is over and the keys are queued.
  bool running = false;

  TimerHarness(const std::string& name, const std::function<void(data::Show&)>& edit) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir = fs::temp_directory_path() / ("dimoria-timer-" + name + "-" + std::to_string(stamp));
    fs::create_directories(dir);
    EXPECT_TRUE(writeFixtureShow(dir.string(), edit));
    ConsoleEnvironment env;
    env.terminal = &terminal;
    env.clock = &clock;
    env.files = &files;
    env.showDirectory = dir.string();
    env.board = std::make_unique<platform::VirtualBoard>();
    env.contacts = std::make_unique<platform::VirtualContacts>();
    // Without the thread the engine moves only when the hook below calls tick(), so the runs
    // follow virtual time and not the speed of the machine.
    env.tickThread = false;
    console = std::make_unique<Console>(std::move(env));
    // The order matters: ticks, then the wall clock, then watch, so that a watch sees the engine
    // and the clock at the same moment. A jump is made up tick by tick: with ticked at 10, a move
    // to 260 ms runs ticks 11, 12 and 13.
    terminal.onTimeAdvance = [this](std::uint64_t now) {
      if (!running) return;
      while ((ticked + 1) * 20 <= now) {
        ++ticked;
        console->engine().tick();
      }
      if (wallClock) clock.set(wallClock(now - startedAt));
      if (watch) watch(now - startedAt);
    };
  }
  ~TimerHarness() {
    // The console goes first: it was given pointers to the terminal, the clock and the files, and
    // its directory is deleted next.
    console.reset();
    fs::remove_all(dir);
  }

  // A key at `ms` after start-up (keys come in the order given).
  void keyAt(std::uint64_t ms, std::uint16_t word) { keys.push_back({ms, word}); }
  // Start-up, the autostart, the main menu until the keys quit it.
  int run() {
    // Set ahead of startUp(), so that start-up already sees the scenario's time.
    if (wallClock) clock.set(wallClock(0));
    const int code = console->startUp();
    if (code != 0) return code;
    startedAt = terminal.nowMs();
    // Steps that passed during start-up are not made up. If it ends at 1234 ms, ticked is 61 and
    // the next tick is due at 1240 ms.
    ticked = startedAt / 20;
    std::uint64_t previous = 0;
    for (const auto& [ms, word] : keys) {
      // The terminal gets the gap since the key before, not the absolute time: keys at 200 and
      // 1000 ms are pushed with 200 and 800. The subtraction is unsigned, so a key earlier than
      // the one before it would wrap around.
      terminal.pushKey(word, static_cast<int>(ms - previous));
      previous = ms;
    }
    running = true;
    console->autostart();
    console->runMainMenu();
    console->shutDown();
    return 0;
  }
  // Searches the 25 rows one at a time in the screen's Shift-JIS bytes, so a text that runs over a
  // row's end is not found.
  bool shows(const char* utf8) const {
    const std::string wanted = sjis(utf8);
    for (int y = 1; y <= 25; ++y) {
      if (terminal.textAt(1, y, 80).find(wanted) != std::string::npos) return true;
    }
    return false;
  }
  std::string row(int y) const { return terminal.textAt(1, y, 80); }
  // Gives the weekday number and the time, as in "1 09:00:00" for a Monday; the daily test expects
  // the numbers 1 to 7 from Monday to Sunday.
  std::string clockText() {
    platform::ClockReading r{};
    platform::readClock(clock, r);
    char text[32];
    std::snprintf(text, sizeof text, "%d %02d:%02d:%02d", r.day, r.hour, r.minute, r.second);
    return text;
  }

  std::vector<std::pair<std::uint64_t, std::uint16_t>> keys;
};

// days is a bit mask, with 0x02 for Monday and 0x7F for the whole week; startTime is in tenths of
// a second since midnight. The line is cleared first, so fields not set here keep an empty line's
// values.
data::TimerEntry timerLine(std::int16_t days, std::int32_t startTime, std::int16_t program) {
  data::TimerEntry line{};
  data::clearTimerLine(line);
  line.days = days;
  line.startTime = startTime;
  line.program = program;
  line.topLine = 0;
  line.endLine = 3;
  line.mode = data::RunOnce;
  return line;
}

// The stretch of the wall clock the tests need: 2024-01-01 (a Monday) at
// `hour:minute:second` plus the virtual time since start-up.
std::function<platform::CivilTime(std::uint64_t)> realTimeFrom(int hour, int minute, int second) {
  return [=](std::uint64_t ms) {
    const int s = second + static_cast<int>(ms / 1000);
    return platform::CivilTime{2024, 1, 1, hour, minute + s / 60, s % 60};
  };
}

TEST(TimerWiring, MenuKeysOpenTheEditorAndTheRunScreenAndAnArmedLineStartsOnTime) {
  TimerHarness h("monday", [](data::Show& show) { show.timers[0] = timerLine(0x02, kNine, 0); });
  h.wallClock = realTimeFrom(8, 59, 50);
  // F4: the editor; Esc writes the table and returns to the menu.
  h.keyAt(200, ui::fKey(4));
  h.keyAt(1000, ui::kKeyEsc);
  // F8: the run screen, prepared; F5 arms it at 08:59:58.
  h.keyAt(1500, ui::fKey(8));
  h.keyAt(8100, ui::fKey(5));
  // 09:00:00 the line starts and the internal-clock run screen takes over;
  // leaving it (program 1 runs: asked) returns to the armed screen, and a
  // confirmed Esc there leaves the timer.
  for (auto [ms, key] :
       std::initializer_list<std::pair<std::uint64_t, std::uint16_t>>{{12000, ui::kKeyEsc},
                                                                      {12100, 'y'},
                                                                      {12200, ui::kKeyEnter},
                                                                      {13000, ui::kKeyEsc},
                                                                      {13100, 'y'},
                                                                      {13200, ui::kKeyEnter},
                                                                      {14000, ui::fKey(10)},
                                                                      {14100, ui::fKey(10)},
                                                                      {14200, 'y'},
                                                                      {14300, ui::kKeyEnter}}) {
    h.keyAt(ms, key);
  }
  // Marks the checkpoints already taken. Virtual time may step over an exact millisecond, so each
  // check runs at the first move at or past its mark and then not again.
  std::map<std::uint64_t, bool> seen;
  std::string editorRow, preparedRow, startedAt;
  bool prepared = false, armed = false, runScreen = false, armedAgain = false, left = false;
  h.watch = [&](std::uint64_t ms) {
    if (ms >= 800 && !seen[800]) {
      seen[800] = true;
      if (h.shows("週間タイマーの設定")) editorRow = h.row(6);
    }
    if (ms >= 7000 && !seen[7000]) {
      seen[7000] = true;
      prepared = h.shows("週間タイマーによる実行") && h.shows("準備中");
      preparedRow = h.row(9);
    }
    if (ms >= 9000 && !seen[9000]) {
      seen[9000] = true;
      armed = h.shows("実行中") && h.console->runner().runState(0) == control::StateReady;
    }
    // Kept from the first move at which the runner shows program 0 running, so the later return to
    // the timer screen cannot overwrite it.
    if (startedAt.empty() && h.console->runner().runState(0) == control::StateRun) {
      startedAt = h.clockText();
    }
    if (ms >= 11000 && !seen[11000]) {
      seen[11000] = true;
      runScreen = h.shows("内部クロック実行");
    }
    if (ms >= 12800 && !seen[12800]) {
      seen[12800] = true;
      armedAgain = h.shows("週間タイマーによる実行") && h.shows("実行中");
    }
    // Falls between the confirmed Esc at 13200 ms and the F10 at 14000 ms that begins quitting the
    // main menu.
    if (ms >= 13800 && !seen[13800]) {
      seen[13800] = true;
      left = h.shows("編集メニュー") && h.console->timer().timerArmed == 0;
    }
  };
  EXPECT_EQ(h.run(), 0);
  EXPECT_NE(editorRow.find(sjis("09:00:00")), std::string::npos) << editorRow;
  EXPECT_TRUE(prepared);
  EXPECT_NE(preparedRow.find(">"), std::string::npos) << preparedRow;
  EXPECT_NE(preparedRow.find("09:00:00"), std::string::npos) << preparedRow;
  EXPECT_TRUE(armed);
  EXPECT_EQ(startedAt, "1 09:00:00");
  EXPECT_TRUE(runScreen);
  EXPECT_TRUE(armedAgain);
  EXPECT_TRUE(left);
  const std::int16_t state = h.console->show().timers[0].runState;
  EXPECT_EQ(state, data::TimerDone);
  // The editor wrote the table on leaving.
  std::ifstream in(h.dir / "DMRDATA.TPR", std::ios::binary);
  const std::string tpr((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(tpr.size(), sizeof(data::TimerEntry) * data::kTimerLines);
  data::TimerEntry saved{};
  std::memcpy(&saved, tpr.data(), sizeof saved);
  const std::int16_t days = saved.days;
  const std::int32_t time = saved.startTime;
  EXPECT_EQ(days, 0x02);
  EXPECT_EQ(time, kNine);
}

TEST(TimerWiring, ADailyLineStartsEveryDayWhileTheInternalClockScreenRuns) {
  // Every day at 09:00:00. The wall clock runs a day per second of virtual
  // time: 08:59:58, 08:59:59, 09:00:00 and 09:00:01 for 250 ms each.
  TimerHarness h("week", [](data::Show& show) { show.timers[0] = timerLine(0x7F, kNine, 0); });
  // The quotient picks the day and the remainder one of four steps: 2600 ms is day 2, step 2,
  // which gives 3 January at 09:00:00.
  h.wallClock = [](std::uint64_t ms) {
    const int day = static_cast<int>(ms / 1000);
    const int step = static_cast<int>(ms % 1000) / 250;
    return step < 2 ? platform::CivilTime{2024, 1, 1 + day, 8, 59, 58 + step}
                    : platform::CivilTime{2024, 1, 1 + day, 9, 0, step - 2};
  };
  // Armed on Monday at 08:59:58; after the Sunday start, and before the
  // next Monday's, the run screen and the timer are left.
  for (auto [ms, key] :
       std::initializer_list<std::pair<std::uint64_t, std::uint16_t>>{{50, ui::fKey(8)},
                                                                      {100, ui::fKey(5)},
                                                                      {7050, ui::kKeyEsc},
                                                                      {7070, 'y'},
                                                                      {7090, ui::kKeyEnter},
                                                                      {7150, ui::kKeyEsc},
                                                                      {7170, 'y'},
                                                                      {7190, ui::kKeyEnter},
                                                                      {7300, ui::fKey(10)},
                                                                      {7320, ui::fKey(10)},
                                                                      {7340, 'y'},
                                                                      {7360, ui::kKeyEnter}}) {
    h.keyAt(ms, key);
  }
  struct Start {
    std::string clock;
    std::uint32_t tenths;
    bool onRunScreen;
  };
  // Starts are due at 500, 1500 and so on up to 6500 ms. The last key comes at 7360 ms, before an
  // eighth start at 7500 ms.
  std::vector<Start> starts;
  std::int16_t before = 0;
  h.watch = [&](std::uint64_t) {
    const std::int16_t state = h.console->show().timers[0].runState;
    // Counts the change to TimerDone and not the state itself. A line that stays done is counted
    // once, so seven entries also show that it left that state between the days.
    if (state == data::TimerDone && before != data::TimerDone) {
      starts.push_back({h.clockText(), h.console->runner().readTenths(0),
                        h.shows("内部クロック実行") && !h.shows("週間タイマーによる実行")});
    }
    before = state;
  };
  EXPECT_EQ(h.run(), 0);
  ASSERT_EQ(starts.size(), 7u);
  for (std::size_t d = 0; d < starts.size(); ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(starts[d].clock, std::to_string(d + 1) + " 09:00:00");
    EXPECT_EQ(starts[d].tenths, 0u);  // the program's run began again
    // The first start finds the timer's own screen up, so only the later ones must come while the
    // internal-clock screen is showing.
    if (d > 0) {
      EXPECT_TRUE(starts[d].onRunScreen);
    }
  }
  EXPECT_EQ(h.console->timer().timerArmed, 0);
}

TEST(TimerWiring, AutostartBlinksItsNoticeThenOpensTheScreenArmed) {
  TimerHarness h("autostart", [](data::Show& show) { show.settings.autostart = 1; });
  h.wallClock = realTimeFrom(10, 0, 0);
  for (auto [ms, key] :
       std::initializer_list<std::pair<std::uint64_t, std::uint16_t>>{{3000, ui::kKeyEsc},
                                                                      {3100, 'y'},
                                                                      {3200, ui::kKeyEnter},
                                                                      {4000, ui::fKey(10)},
                                                                      {4100, ui::fKey(10)},
                                                                      {4200, 'y'},
                                                                      {4300, ui::kKeyEnter}}) {
    h.keyAt(ms, key);
  }
  std::vector<int> colours;  // of the notice, at each half second
  bool armed = false, menu = false;
  std::uint64_t next = 250;
  h.watch = [&](std::uint64_t ms) {
    // Samples at or just after 250, 750, 1250 and 1750 ms, the middle of each half second, away
    // from the moments when the colour changes.
    if (ms >= next && next < 2000) {
      const std::string notice = sjis("オートスタートします  ＞＞＞＞＞");
      // Offset 4 in the row is column 5 on the screen, since columns count from 1. The low four
      // bits of the attribute are the text colour, and -1 records that the notice was not in its
      // place.
      colours.push_back(h.row(23).substr(4, notice.size()) == notice
                            ? (h.terminal.cellAt(5, 23).attr & 0x0F)
                            : -1);
      next += 500;
    }
    // Rewritten at each move inside the window, so the last look before the Esc at 3000 ms
    // decides.
    if (ms >= 2500 && ms < 3000) armed = h.shows("週間タイマーによる実行") && h.shows("実行中");
    if (ms >= 3800 && ms < 4000) menu = h.shows("編集メニュー");
  };
  EXPECT_EQ(h.run(), 0);
  EXPECT_EQ(colours, (std::vector<int>{14, 12, 14, 12}));
  EXPECT_TRUE(armed);
  EXPECT_TRUE(menu);
}

}  // namespace
}  // namespace dimoria::shell
