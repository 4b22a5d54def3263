#include "control/run_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

#include "data/cue_line.h"
#include "platform/text/sjis.h"

namespace dimoria::control {
namespace {

constexpr std::uint16_t kEsc = 0x011B;
constexpr std::uint16_t kF4 = 0x3E00;
constexpr std::uint16_t kF5 = 0x3F00;
constexpr std::uint16_t kF6 = 0x4000;
constexpr std::uint16_t kF8 = 0x4200;
constexpr std::uint16_t kUp = 0x4800;
constexpr std::uint16_t kDown = 0x5000;

struct FixedClock : platform::Clock {
  platform::CivilTime now() override { return {2026, 1, 5, 12, 34, 56}; }
  bool setTime(int, int, int) override { return false; }
  bool setDate(int, int, int) override { return false; }
};

// Keys from a script, each after `ticksPerKey` engine ticks of virtual
// time; once the script is used up: Esc, answered yes.
struct FakeUi : RunScreenUi {
  engine::Engine* engine = nullptr;
  struct Step {
    int ticks;
    Key key;
  };
  std::deque<Step> steps;
  std::deque<bool> finishAnswers;
  int finishAsked = 0;
  int gridRows = 0, gridChannels = 0;
  std::string rows[24];  // the text last put on each window row, by column
  int highlightedRow = -1;
  std::function<void()> onKey;  // observes the state just before each key

  void openWindow() override {}
  void closeWindow() override {}
  void put(int x, int y, const TextPieces& pieces) override {
    if (y < 1 || y > 23) return;
    std::string& row = rows[y];
    const std::string text = ui::piecesText(pieces);
    if (row.size() < static_cast<std::size_t>(x - 1) + text.size()) {
      row.resize(static_cast<std::size_t>(x - 1) + text.size(), ' ');
    }
    row.replace(static_cast<std::size_t>(x - 1), text.size(), text);
    if (x == 37 && y >= 6 && y <= 21 && !pieces.empty() && pieces[0].bg == 2) {
      highlightedRow = y - 6;
    }
  }
  void buildGrid(int r, int c) override {
    gridRows = r;
    gridChannels = c;
  }
  void drawGrid(const data::Level*) override {}
  int gridChannel() override { return 0; }
  void gridKey(std::uint16_t) override {}
  int waited = 0;
  bool keyWaiting() override {
    if (steps.empty()) return true;
    if (waited < steps.front().ticks) {
      ++waited;
      engine->tick();
      return false;
    }
    return true;
  }
  Key readCommandKey() override {
    if (onKey) onKey();
    if (steps.empty()) return {kEsc, 0};
    waited = 0;
    const Key k = steps.front().key;
    steps.pop_front();
    return k;
  }
  bool confirmFinish() override {
    ++finishAsked;
    if (finishAnswers.empty()) return true;
    const bool a = finishAnswers.front();
    finishAnswers.pop_front();
    return a;
  }
  bool confirmYesNo(const char*) override { return true; }
  bool blinkPhaseOn() override { return true; }
};

struct NoContacts : ContactActions {
  CueRunner* runner = nullptr;
  engine::Engine* engine = nullptr;
  std::vector<int> started;
  void setRunRange(int p, std::int16_t top, std::int16_t end, std::int16_t mode) override {
    engine->players[p].topLine = top;
    engine->players[p].endLine = end;
    engine->players[p].mode = mode;
  }
  void startRun(int p) override {
    started.push_back(p);
    runner->startRun(p);
  }
  void stopAllCues() override { runner->stopAllCues(); }
  void blackoutAll() override { runner->blackoutAll(); }
  void setTriggersArmed(bool a) override { engine->triggersArmed = a ? 1 : 0; }
};

struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<CueRunner> runner;
  FixedClock clock;
  FakeUi ui;
  NoContacts contacts;
  RunScreenMemory memory;
  bool debugKeys = false;
  int saves = 0;

  Fixture() {
    EXPECT_TRUE(show->store.open());
    for (int s = 0; s < data::kSceneSlots; ++s) show->store.clearScene(s);
    std::int16_t number = 1;
    data::Level levels[300] = {};
    levels[0] = 200;
    show->store.putScene(0, &number, nullptr, levels);
    for (int p = 0; p < 16; ++p) {
      data::setDefaultCueNumbers(show->cueNumbers, p);
      show->store.loadProgram(p, 0);
      auto& lines = show->cueBuffer.halves[0].lines;
      std::memset(static_cast<void*>(lines), 0, sizeof lines);
      lines[0].type = data::CueBlank;
      if (p == 0) {  // program 1: a scene cut at 0.5 s, then a blank at 60 s
        lines[1].type = data::CueScene;
        lines[1].startTime = 5;
        lines[1].body.scene = {0, 'N', 0, -1, -1, {0, 0}};
        lines[2].type = data::CueBlank;
        lines[2].startTime = 600;
      }
      show->store.storeProgram(p);
    }
    show->store.storeLock = 0;
    engine = std::make_unique<engine::Engine>(*show);
    runner = std::make_unique<CueRunner>(*engine);
    ui.engine = engine.get();
    contacts.runner = runner.get();
    contacts.engine = engine.get();
  }
  RunScreenContext context() {
    return {*show, *engine, *runner, clock, ui, contacts, memory, debugKeys,
            [](int, int line) { return TextPieces{{line < 0 ? "none" : "line" + std::to_string(line)}}; },
            {}, [this] { ++saves; }, {}};
  }
  void run(int mode = kEntryFromMenu) {
    auto c = context();
    runInternalClock(c, mode);
  }
  void key(std::uint16_t code, int ticks = 0) { ui.steps.push_back({ticks, {code, 0}}); }
};

TEST(RunScreen, EscLeavesAtOnceWhenEveryPlayerIsIdle) {
  Fixture f;
  f.run();
  EXPECT_EQ(f.ui.finishAsked, 0);
  EXPECT_EQ(f.saves, 1);
  const std::int16_t armed = f.engine->triggersArmed;
  EXPECT_EQ(armed, 0);
}

TEST(RunScreen, StartedProgramFiresItsCueAndEscAsksFirst) {
  Fixture f;
  f.key(kF5);
  f.key(kEsc, 40);  // 0.8 s later
  f.ui.finishAnswers = {false, true};
  data::Level levelSeen = 0;
  std::string tableRow;
  f.ui.onKey = [&] {
    platform::GateHold hold(f.show->gate);
    levelSeen = f.engine->mix[0];
    tableRow = f.ui.rows[6];
  };
  f.run();
  EXPECT_EQ(f.ui.finishAsked, 2);  // No keeps the screen, the second Esc is answered yes
  EXPECT_EQ(levelSeen, 200);
  EXPECT_NE(tableRow.find("RN   2. "), std::string::npos) << tableRow;
  // Leaving stops the clocks but keeps the levels.
  EXPECT_EQ(f.runner->runState(0), StateReady);
  platform::GateHold hold(f.show->gate);
  EXPECT_EQ(f.engine->mix[0], 200);
}

TEST(RunScreen, ProgramSelectionWraps) {
  Fixture f;
  int seen[3] = {};
  int k = 0;
  f.key(kUp, 2);
  f.key(kDown, 2);
  f.key(kDown, 2);
  f.ui.onKey = [&] {
    if (k < 3) seen[k++] = f.ui.highlightedRow;
  };
  f.run();
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 15);  // Up from program 1 selected 16
  EXPECT_EQ(seen[2], 0);   // Down from 16 selected 1
}

TEST(RunScreen, EntryFromMenuResetsRangesEntryFromContactKeepsThem) {
  Fixture f;
  f.engine->players[0].topLine = 1;
  f.engine->players[0].endLine = 1;
  f.run(kEntryStarted);
  std::int16_t top = f.engine->players[0].topLine;
  EXPECT_EQ(top, 1);
  f.run(kEntryFromMenu);
  top = f.engine->players[0].topLine;
  const std::int16_t end = f.engine->players[0].endLine;
  EXPECT_EQ(top, 0);
  EXPECT_EQ(end, 2);
  const std::int16_t end5 = f.engine->players[5].endLine;
  EXPECT_EQ(end5, 0);  // a one-line program
}

TEST(RunScreen, TheGridFollowsTheKeptView) {
  Fixture f;
  f.key(kF4);
  f.run();
  EXPECT_EQ(f.ui.gridChannels, 512);
  EXPECT_EQ(f.ui.gridRows, 52);
  EXPECT_EQ(f.memory.dmxView, 1);
  Fixture g;
  g.memory.dmxView = 1;
  std::string label;
  g.ui.onKey = [&] { label = g.ui.rows[5]; };
  g.key(kF4, 2);
  g.run();
  EXPECT_EQ(g.ui.gridChannels, 300);  // back to the control view
  EXPECT_EQ(label.find(platform::sjis("DMX512出力表示")), 1u);
}

TEST(RunScreen, F8OnARunningPlayerAndF6Darkens) {
  Fixture f;
  f.key(kF5);
  f.key(kF8, 40);
  std::uint32_t tenths = 0;
  data::Level afterStop = 255;
  int k = 0;
  f.ui.onKey = [&] {
    if (k++ == 2) {
      tenths = f.runner->readTenths(0);
      platform::GateHold hold(f.show->gate);
      afterStop = f.engine->mix[0];
    }
  };
  f.key(kF6, 2);
  f.key(kEsc, 5);
  f.run();
  EXPECT_GE(tenths, 8u);  // the clock kept running through F8
  EXPECT_EQ(afterStop, 200);
  platform::GateHold hold(f.show->gate);
  EXPECT_EQ(f.engine->mix[0], 0);  // F6 reset the player
}

TEST(RunScreen, DebugDigitsStartContactsOnThisScreen) {
  Fixture f;
  f.show->contacts[2].program = 0;
  f.show->contacts[2].topLine = 0;
  f.show->contacts[2].endLine = 2;
  f.key('3', 0);
  f.key(kEsc, 5);
  f.run();
  EXPECT_TRUE(f.contacts.started.empty());  // debug keys are off
  f.debugKeys = true;
  f.key('3', 0);
  f.key('0', 0);
  f.key(kEsc, 5);
  f.run();
  EXPECT_EQ(f.contacts.started, (std::vector<int>{0}));
}

}  // namespace
}  // namespace dimoria::control
