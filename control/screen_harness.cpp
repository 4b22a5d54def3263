/*
 * Builds a full set of screen services over simulated devices and drives them from virtual time.
 * Each advance of the terminal's time calls moment, which moves the clock, runs the engine ticks
 * that are due, runs timed checks and logs the screen. Tests then read either the cells as they
 * are now or the log, which is indexed by the number of keys still queued. The services hold
 * references into the harness, so they are made after the other parts and destroyed before them.
 */
#include "control/screen_harness.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "data/show_reset.h"
#include "engine/output_stage.h"
#include "platform/text/sjis.h"

namespace dimoria::control {
namespace {

namespace fs = std::filesystem;

fs::path freshDirectory() {
  static int counter = 0;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter keeps names apart when two harnesses in one process get the same clock stamp.
  auto dir = fs::temp_directory_path() /
             ("dimoria-screen-" + std::to_string(stamp) + "-" + std::to_string(++counter));
  fs::create_directories(dir);
  return dir;
}

// Dereferences the harness's pointers, so it may run only once they are all set; members are
// initialised in the order the class declares them, which puts servicesOwner after them.
ScreenServices* makeServices(ScreenHarness& h) {
  return new ScreenServices(h.screen, *h.show, *h.engine, *h.runner, *h.contacts, *h.timerStarts,
                            h.timer, *h.files, h.clock, *h.equipment, h.config, h.showDirectory);
}

}  // namespace

ScreenHarness::ScreenHarness()
    : dir(freshDirectory()),
      screen(terminal),
      show(std::make_unique<data::Show>()),
      engine(std::make_unique<engine::Engine>(*show)),
      runner(std::make_unique<CueRunner>(*engine)),
      contacts(std::make_unique<RunnerContactActions>(*runner)),
      timerStarts(std::make_unique<RunnerTimerStarts>(*engine, *runner)),
      files(std::make_unique<data::DataFiles>(*show, clock, dir.string(), &fileService)),
      equipment(makeOutsideEquipment(config)),
      showDirectory(dir.string()),
      servicesOwner(makeServices(*this)),
      services(*servicesOwner) {
  show->store.open();
  data::resetShowData(*show);
  show->store.storeLock = 0;
  screen.buzzerOn = show->buzzerOn;
  engine->board = &board;
  engine->contacts = &contactSource;
  board.open();
  runner->setEquipment(equipment.get());
  // The show directory holds the ten files of the empty show, as after
  // start-up: saves in place then have their files.
  saveAll();
  screen.hooks.toggleHold = [this] { return engine::toggleHold(*engine) != 0; };
  screen.hooks.freeTicks = [this] { return engine->freeTicksNow(); };
  screen.hooks.holdState = [this] { return engine->hold.load() != 0; };
  // A tick that changed what the screen shows ends its key wait, as in the
  // console.
  engine->onShownChange = [this] { terminal.wake(); };
  // Connected last, so no moment runs on a half-built harness.
  terminal.onTimeAdvance = [this](std::uint64_t now) { moment(now); };
}

// The order matters: input hooks and the clock come before the ticks that use them, and checks,
// log and later hooks see the ticks' results.
void ScreenHarness::moment(std::uint64_t now) {
  for (auto& fn : before_) fn(now);
  if (clockFollows_) {
    const auto seconds = static_cast<std::int64_t>(now / 1000);
    // Only whole seconds are passed on: at 2500 ms with clockSeconds_ at 1, the clock advances by
    // 1.
    clock.advance(seconds - clockSeconds_);
    clockSeconds_ = seconds;
  }
  if (wallClock_) clock.set(wallClock_(now));
  // One jump of time can hold many ticks: from 0 to 2000 ms runs 100, and the next is due at 2020
  // ms.
  while (ticking && (ticked + 1) * 20 <= now) {
    ++ticked;
    engine->tick();
  }
  // Keeps the count level with time while ticks are off, so switching them on does not run the
  // missed ones.
  if (!ticking) ticked = now / 20;
  while (!checks_.empty() && checks_.begin()->first <= now) {
    auto check = std::move(checks_.begin()->second);
    // Erased before the call, so a check may itself add checks with at(); one already due runs in
    // this same loop.
    checks_.erase(checks_.begin());
    check();
  }
  logShown(now);
  for (auto& fn : after_) fn(now);
}

void ScreenHarness::logShown(std::uint64_t now) {
  const std::size_t left = terminal.keysLeft();
  const bool changed = terminal.presents() != loggedPresents_;
  if (!changed && firstWith_.count(left) != 0) return;
  Shown shown;
  shown.ms = now;
  shown.keysLeft = left;
  for (int y = 1; y <= 25; ++y) shown.rows.push_back(row(y));
  if (changed) {
    loggedPresents_ = terminal.presents();
    // Must come before the move below, which empties shown.
    seenRows_.insert(shown.rows.begin(), shown.rows.end());
  }
  // emplace leaves an existing entry alone, so the first screen for this key count stays.
  firstWith_.emplace(left, std::move(shown));
}

const ScreenHarness::Shown& ScreenHarness::shownWith(std::size_t keysLeft) const {
  static const Shown never;
  const auto it = firstWith_.find(keysLeft);
  // The reference points into the log, so clearShown ends its life.
  return it == firstWith_.end() ? never : it->second;
}

bool ScreenHarness::sawShown(const char* utf8) const {
  const std::string wanted = platform::sjis(utf8);
  for (const std::string& r : seenRows_) {
    if (r.find(wanted) != std::string::npos) return true;
  }
  return false;
}

void ScreenHarness::clearShown() {
  firstWith_.clear();
  seenRows_.clear();
  // Back to the starting value, so the rows now on the screen are logged again at the next moment.
  loggedPresents_ = -1;
}

void ScreenHarness::clockFollowsTime() {
  clockFollows_ = true;
  // Starts from the present second; otherwise the time already passed would be added in one go.
  clockSeconds_ = static_cast<std::int64_t>(terminal.nowMs() / 1000);
}

bool ScreenHarness::Shown::shows(const char* utf8) const {
  const std::string wanted = platform::sjis(utf8);
  for (const std::string& r : rows) {
    if (r.find(wanted) != std::string::npos) return true;
  }
  return false;
}

std::string ScreenHarness::Shown::row(int y) const {
  return rows.empty() ? std::string() : rows[static_cast<std::size_t>(y - 1)];
}

std::string ScreenHarness::Shown::text(int x, int y, int n) const {
  if (rows.empty()) return {};
  return rows[static_cast<std::size_t>(y - 1)].substr(static_cast<std::size_t>(x - 1),
                                                      static_cast<std::size_t>(n));
}

ScreenHarness::~ScreenHarness() {
  // The services refer to the members below them, so they are released first.
  servicesOwner.reset();
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(dir, ignored);
}

void ScreenHarness::scene(int slot, int number, std::initializer_list<std::pair<int, int>> levels,
                          const char* nameUtf8) {
  data::Scene record{};
  record.number = static_cast<std::int16_t>(number);
  const std::string& name = platform::sjis(nameUtf8);
  // The record starts as zeros and its last name byte is never written, so the name stays
  // terminated; channels not listed stay at 0.
  std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
  for (const auto& [channel, level] : levels) {
    record.levels[channel] = static_cast<data::Level>(level);
  }
  show->store.putSceneRecord(slot, record);
}

void ScreenHarness::saveAll() {
  files->saveSettings();
  files->saveAllScenes();
  files->saveChases();
  files->saveAllPrograms();
  files->saveTimers();
  files->saveContacts();
  files->savePatch();
  files->saveAttributes();
  files->saveLimits();
}

std::string ScreenHarness::fileBytes(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  // A file that cannot be opened gives no characters, hence an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ScreenHarness::openScreen(ui::Screen& s) {
  s.open();
  s.pass();
  s.draw();
  screen.refreshScreen();
}

bool ScreenHarness::press(ui::Screen& s, std::uint16_t key) {
  const bool stays = s.key(key) && !s.finished();
  if (stays) {
    s.pass();
    s.draw();
  }
  // Runs for a leaving key too, so what the key handler itself drew is still brought to the
  // terminal.
  screen.refreshScreen();
  return stays;
}

void ScreenHarness::type(const char* utf8, int delayMs) {
  // The cast stops bytes above 0x7F from being sign-extended: 0x93 would otherwise become key
  // 0xFF93 where char is signed.
  for (char c : platform::sjis(utf8)) key(static_cast<std::uint8_t>(c), delayMs);
}

bool ScreenHarness::shows(const char* utf8) const {
  const std::string wanted = platform::sjis(utf8);
  for (int y = 1; y <= 25; ++y) {
    if (row(y).find(wanted) != std::string::npos) return true;
  }
  return false;
}

}  // namespace dimoria::control
