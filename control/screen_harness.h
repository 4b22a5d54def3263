// A screen on the headless terminal and virtual time, for tests: the whole
// set of screen services over a simulated terminal, a simulated clock, the
// virtual board and an empty show whose data files live in a temporary
// directory of the test's own. Every 20 ms of virtual time runs one engine
// tick while `ticking` is on. Keys are scripted; cells are read back. The
// show directory starts with the ten data files of the empty show.
//
//   ScreenHarness h;
//   h.scene(0, 12, {{0, 255}});        // the show as the test needs it
//   h.key(ui::kKeyEsc);
//   control::runInternalClock(h.services, control::kEntryFromMenu);
//   EXPECT_TRUE(h.shows("内部クロック実行"));
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control/screen_services.h"
#include "control/timer_starts.h"
#include "platform/dmx/virtual_board.h"
#include "platform/system/files.h"
#include "platform/system/sim_clock.h"
#include "platform/terminal/sim_terminal.h"
#include "ui/screen.h"

namespace dimoria::control {

class ScreenHarness {
 public:
  ScreenHarness();
  ~ScreenHarness();
  ScreenHarness(const ScreenHarness&) = delete;
  ScreenHarness& operator=(const ScreenHarness&) = delete;

  // --- the show ---------------------------------------------------------
  // Scene `number` in `slot` with the given (channel 0-299, level) pairs
  // and a name; written to the store only (saveAll writes the files again).
  void scene(int slot, int number, std::initializer_list<std::pair<int, int>> levels,
             const char* nameUtf8 = "");
  // Writes all ten data files of the show as it is in memory.
  void saveAll();
  // The bytes of a file of the show directory ("" when missing).
  std::string fileBytes(const std::string& name) const;

  // Runs `check` once, when virtual time first reaches `ms` (counted from
  // the harness's start).
  void at(std::uint64_t ms, std::function<void()> check) { checks_.emplace(ms, std::move(check)); }

  // --- what was shown ---------------------------------------------------
  // The harness logs the screen whenever virtual time moves (the screen is
  // waiting then): the 25 rows, the keys still queued and the time.
  struct Shown {
    std::uint64_t ms = 0;
    std::size_t keysLeft = 0;
    std::vector<std::string> rows;  // empty: never shown
    bool taken() const { return !rows.empty(); }
    bool shows(const char* utf8) const;
    std::string row(int y) const;
    std::string text(int x, int y, int n) const;
  };
  // The screen at the first moment it waited with exactly `keysLeft` keys
  // queued (not taken() when that never happened since the log began).
  const Shown& shownWith(std::size_t keysLeft) const;
  // True when the text was on the screen at any logged moment.
  bool sawShown(const char* utf8) const;
  // Starts the log afresh (a second run of a screen in one test).
  void clearShown();
  // `fn(now)` runs whenever virtual time moves, before the engine ticks (a
  // test feeds DMX input or contacts from it); `afterEveryMoment` after the
  // ticks and the log. Several hooks run in the order they were added.
  void everyMoment(std::function<void(std::uint64_t)> fn) { before_.push_back(std::move(fn)); }
  void afterEveryMoment(std::function<void(std::uint64_t)> fn) { after_.push_back(std::move(fn)); }
  // The wall clock moves with virtual time from now on, a second a second.
  void clockFollowsTime();
  // The wall clock is set at every moment to `at(ms)` of virtual time: a
  // test that lets a day of the clock pass in a second of virtual time runs
  // the weekly timer through a week in a few seconds.
  void wallClockFrom(std::function<platform::CivilTime(std::uint64_t ms)> at) {
    wallClock_ = std::move(at);
  }

  // --- keys and screen --------------------------------------------------
  void key(std::uint16_t word, int delayMs = 100, std::uint8_t modifiers = 0) {
    terminal.pushKey(word, delayMs, modifiers);
  }
  void keys(std::initializer_list<std::uint16_t> words, int delayMs = 100) {
    for (auto w : words) key(w, delayMs);
  }
  // Drives a screen as ui::runScreen does, one key at a time, for tests that
  // look between keys: open then a pass and a drawing; press hands one key
  // over (keys a field editor reads come from the script) and, while the
  // screen stays, a pass and a drawing. Returns false when the key left
  // the screen (close() is then the test's).
  void openScreen(ui::Screen& s);
  bool press(ui::Screen& s, std::uint16_t key);
  // Typed characters, one key per byte (UTF-8 text is converted to CP932).
  void type(const char* utf8, int delayMs = 50);
  // The bytes shown on row y from column x, n cells long (1-based).
  std::string text(int x, int y, int n) const { return terminal.textAt(x, y, n); }
  std::string row(int y) const { return terminal.textAt(1, y, 80); }
  // True when the CP932 form of the text is shown somewhere on the screen.
  bool shows(const char* utf8) const;

  std::filesystem::path dir;
  platform::SimTerminal terminal;
  platform::SimClock clock;
  platform::Files fileService;
  platform::Config config;
  platform::VirtualBoard board;
  platform::VirtualContacts contactSource;
  ui::TextScreen screen;
  std::unique_ptr<data::Show> show;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<CueRunner> runner;
  std::unique_ptr<RunnerContactActions> contacts;
  std::unique_ptr<RunnerTimerStarts> timerStarts;
  WeeklyTimer timer;
  std::unique_ptr<data::DataFiles> files;
  std::unique_ptr<OutsideEquipment> equipment;
  std::string showDirectory;
  std::unique_ptr<ScreenServices> servicesOwner;
  ScreenServices& services;
  // Engine ticks run with virtual time while this is on.
  bool ticking = true;
  std::uint64_t ticked = 0;

 private:
  void moment(std::uint64_t now);
  void logShown(std::uint64_t now);

  std::multimap<std::uint64_t, std::function<void()>> checks_;
  std::vector<std::function<void(std::uint64_t)>> before_;
  std::vector<std::function<void(std::uint64_t)>> after_;
  // The log: the first screen for every number of keys left, and every
  // distinct row seen (a clock shown for days stays a few MB).
  std::map<std::size_t, Shown> firstWith_;
  std::set<std::string> seenRows_;
  int loggedPresents_ = -1;
  bool clockFollows_ = false;
  std::function<platform::CivilTime(std::uint64_t)> wallClock_;
  std::int64_t clockSeconds_ = 0;
};

}  // namespace dimoria::control
