#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace dimoria::shell {
namespace {

constexpr std::uint16_t kF10 = 0x4400;
constexpr std::uint16_t kEnter = 0x1C0D;

// Keys from a script; after the script, F10 to a quitting other menu.
struct FakeUi : MainMenuUi {
  std::deque<std::uint16_t> keys;
  std::vector<std::string>* log;
  int draws = 0;
  int passesWithoutKey = 0;
  explicit FakeUi(std::vector<std::string>* l) : log(l) {}
  void drawMainMenu() override { ++draws; }
  void paintDesktop() override { log->push_back("desktop"); }
  bool keyWaiting() override {
    if (passesWithoutKey == 0) return true;
    --passesWithoutKey;
    return false;
  }
  std::uint16_t readCommandKey() override {
    if (keys.empty()) return kF10;
    const std::uint16_t k = keys.front();
    keys.pop_front();
    return k;
  }
};

struct Fixture {
  std::vector<std::string> log;
  FakeUi ui{&log};
  std::deque<int> triggered;  // firstTriggered answers, one per pass
  std::vector<int> started;   // entries whose program starts
  std::deque<bool> quitAnswers;  // the other menu's answers; then quit
  bool debugKeys = false;
  MainMenuActions actions;

  Fixture() {
    actions.runUtility = [this] { log.push_back("utility"); };
    actions.internalClock = [this](int mode) { log.push_back("clock " + std::to_string(mode)); };
    actions.otherMenu = [this] {
      log.push_back("other");
      if (quitAnswers.empty()) return true;
      const bool quit = quitAnswers.front();
      quitAnswers.pop_front();
      return quit;
    };
    actions.firstTriggered = [this] {
      if (triggered.empty()) return -1;
      const int i = triggered.front();
      triggered.pop_front();
      return i;
    };
    actions.fireContact = [this](int i) {
      log.push_back("fire " + std::to_string(i));
      for (int s : started) {
        if (s == i) return 1;
      }
      return 0;
    };
  }
  void type(const std::string& text) {
    for (unsigned char c : text) ui.keys.push_back(c);
    ui.keys.push_back(kEnter);
  }
  void run() { runMainMenu(ui, actions, debugKeys); }
  int count(const std::string& what) const {
    int n = 0;
    for (const auto& l : log) n += l == what;
    return n;
  }
};

TEST(MainMenu, TypedWords) {
  struct Case {
    std::string text;
    int utilities;
    bool debug;
  } cases[] = {
      {"qltv", 1, false},
      {"QLTV", 0, false},
      {"", 0, false},
      {"abcdefghijklmqltv", 0, false},
      {"@debug", 0, true},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.type(c.text);
    f.run();
    EXPECT_EQ(f.count("utility"), c.utilities) << c.text;
    EXPECT_EQ(f.debugKeys, c.debug) << c.text;
  }
}

TEST(MainMenu, WordsTypedAndDebugDoNotRedraw) {
  Fixture f;
  f.type("@debug");
  f.run();
  EXPECT_EQ(f.ui.draws, 1);  // the first drawing; F10 then leaves
}

TEST(MainMenu, KeysWithoutAScreenDoNothing) {
  Fixture f;
  // F6, F7 and the editors not in this build: only redraws.
  f.ui.keys = {0x4000, 0x4100, 0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x4200, 0x4300, 0x0F09};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"other"}));
  EXPECT_EQ(f.ui.draws, 10);
}

TEST(MainMenu, F5OpensTheRunScreenInMode0AndF10NoStays) {
  Fixture f;
  f.ui.keys = {0x3F00, kF10};
  f.quitAnswers = {false};  // the first F10 answers No
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"desktop", "clock 0", "other", "other"}));
}

TEST(MainMenu, ContactInputsFireInOrderOnePerPass) {
  Fixture f;
  f.triggered = {4, 9};
  f.started = {4, 9};
  f.ui.passesWithoutKey = 2;
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"desktop", "fire 4", "clock 2", "desktop",
                                             "fire 9", "clock 2", "other"}));
}

TEST(MainMenu, AContactThatStartsNothingOpensNoRunScreen) {
  Fixture f;
  f.triggered = {7};
  f.ui.passesWithoutKey = 1;
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"desktop", "fire 7", "other"}));
  EXPECT_EQ(f.ui.draws, 2);
}

TEST(MainMenu, TriggersAreDisarmedWhileAKeyIsHandled) {
  Fixture f;
  std::vector<bool> armed;
  f.actions.setTriggersArmed = [&](bool a) { armed.push_back(a); };
  f.actions.internalClock = [&](int) { armed.push_back(false); };
  f.ui.keys = {0x3F00};
  f.run();
  // arm at entry; F5: disarm, (run screen), arm; F10: disarm, arm.
  EXPECT_EQ(armed, (std::vector<bool>{true, false, false, true, false, true}));
}

}  // namespace
}  // namespace dimoria::shell
