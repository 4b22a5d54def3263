#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/run_screen.h"
#include "control/screen_harness.h"
#include "data/cue_line.h"
#include "platform/text/sjis.h"
#include "shell/menu_tables.h"
#include "ui/keys.h"

namespace dimoria::shell {
namespace {

using control::MenuEntry;
using control::ScreenServices;
using ui::fKey;
using ui::kKeyEnter;

// What the test screens saw, in order. A screen records "desktop" first
// when the desktop was painted over the menu before it opened.
std::vector<std::string> opened;
std::vector<bool> quitAnswers;  // the answers of the test's F10; then quit

// The menu's green caption on row 23 serves as the probe: if it is gone, the desktop was painted
// before the screen opened.
void record(ScreenServices& s, const std::string& what) {
  if (s.screen.textAt(3, 23, 20).find(platform::sjis(" 編集メニュー")) == std::string::npos) {
    opened.push_back("desktop");
  }
  opened.push_back(what + (s.engine.triggersArmed ? " armed" : ""));
}
void clockScreen(ScreenServices& s) { record(s, "clock"); }
void otherMenu(ScreenServices& s) {
  record(s, "other");
  // With no answers left it quits, so {false} keeps the menu open for one F10 and the next one
  // ends it.
  s.quitRequested = quitAnswers.empty() || quitAnswers.front();
  if (!quitAnswers.empty()) quitAnswers.erase(quitAnswers.begin());
}
// Only the F5 row sets the last flag, which is why "desktop" is expected before "clock" but not
// before "other".
const MenuEntry kEntries[] = {{fKey(5), "内ｸﾛｯｸ", clockScreen, true},
                              {fKey(10), "その他", otherMenu}};

struct Fixture {
  control::ScreenHarness h;
  std::vector<std::string> commands;
  Fixture() {
    opened.clear();
    quitAnswers.clear();
    h.config.utility.command = "true";
    h.services.runCommand = [this](const std::string& command, bool waitForKey) {
      commands.push_back(command + (waitForKey ? " (key)" : ""));
      return 0;
    };
  }
  void type(const std::string& text) {
    // Unsigned, so that a byte above 127 would not turn into a negative key code.
    for (unsigned char c : text) h.key(c, 20);
  }
  void run() {
    h.key(fKey(10));
    runMainMenu(h.services, kEntries);
  }
};

TEST(MainMenu, TypedWords) {
  struct Case {
    std::string text;
    int utilities;
    // The word must match exactly: capitals, an empty line, or "qltv" after thirteen other letters
    // start nothing.
    bool debug;
  } cases[] = {
      {"qltv", 1, false},  {"QLTV", 0, false}, {"", 0, false}, {"abcdefghijklmqltv", 0, false},
      {"@debug", 0, true},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, since `debugKeys` would otherwise stay set from an earlier one.
    Fixture f;
    f.type(c.text);
    f.h.key(kKeyEnter);
    f.run();
    EXPECT_EQ(f.commands.size(), static_cast<std::size_t>(c.utilities)) << c.text;
    EXPECT_EQ(f.h.services.debugKeys, c.debug) << c.text;
  }
}

TEST(MainMenu, MenuKeysWithoutAScreenAreNotPartOfATypedWord) {
  Fixture f;
  f.type("ql");
  // None of these has a row in kEntries, and the menu drops them before they reach the typed word,
  // so "ql" and "tv" still join up as "qltv".
  f.h.keys({fKey(6), fKey(1), ui::kKeyTab});
  f.type("tv");
  f.h.key(kKeyEnter);
  f.run();
  EXPECT_EQ(f.commands, (std::vector<std::string>{"true (key)"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"other"}));
}

TEST(MainMenu, WordsTypedAndDebugDoNotRedraw) {
  Fixture plain;
  plain.run();
  Fixture typed;
  typed.type("@debug");
  typed.h.key(kKeyEnter);
  typed.run();
  // Typed letters and the debug word make otherKey return false, which asks for no redraw; a menu
  // key without a screen returns true, hence the higher count below.
  EXPECT_EQ(typed.h.terminal.presents(), plain.h.terminal.presents());
  Fixture withKey;
  withKey.h.key(fKey(6));
  withKey.run();
  EXPECT_GT(withKey.h.terminal.presents(), plain.h.terminal.presents());
}

TEST(MainMenu, F5OpensItsScreenOverTheDesktopAndF10NoStays) {
  Fixture f;
  quitAnswers = {false};
  f.h.keys({fKey(5), fKey(10)});  // F10: No
  f.run();                        // F10 again

  // Screens open with the contact triggers disarmed.
  EXPECT_EQ(opened, (std::vector<std::string>{"desktop", "clock", "other", "other"}));
  EXPECT_TRUE(f.h.services.quitRequested);
}

TEST(MainMenu, ATriggeredContactStartsItsProgramOnTheRunScreen) {
  Fixture f;
  f.h.show->contacts[4] = {0, 0, 1, data::RunOnce, {}, 2, 0};
  f.h.show->store.loadProgram(0, 0);
  f.h.show->cueBuffer.halves[0].lines[1].type = data::CueBlank;
  // 600 tenths is 60 s, which keeps the program running until Esc is handled.
  f.h.show->cueBuffer.halves[0].lines[1].startTime = 600;
  f.h.show->store.storeProgram(0);
  int stateOnRunScreen = -1;
  // Sampled during the run, because the run is over once the menu returns; -1 would mean the run
  // screen was not showing.
  f.h.at(300, [&] {
    if (f.h.shows("内部クロック実行")) stateOnRunScreen = f.h.runner->runState(0);
  });
  f.h.key(ui::kKeyEsc, 500);  // the running program makes the run screen ask
  f.h.key('y');
  f.h.key(kKeyEnter);
  f.run();
  EXPECT_EQ(stateOnRunScreen, control::StateRun);
  EXPECT_EQ(std::int16_t{f.h.show->contacts[4].triggerState}, 0);
  EXPECT_EQ(opened, (std::vector<std::string>{"other"}));
}

TEST(MainMenu, AContactThatStartsNothingOpensNoRunScreen) {
  Fixture f;
  f.h.show->contacts[7] = {-1, 0, 0, 0, {}, 2, 0};
  bool runScreen = false;
  f.h.at(50, [&] { runScreen = f.h.shows("内部クロック実行"); });
  f.h.key(fKey(10), 100);
  runMainMenu(f.h.services, kEntries);
  EXPECT_FALSE(runScreen);
  // The trigger is used up even though no program started, so the same contact is not taken again
  // on the next pass.
  EXPECT_EQ(std::int16_t{f.h.show->contacts[7].triggerState}, 0);
}

TEST(MainMenu, TriggersAreArmedWhileTheMenuWaitsAndDisarmedWhileAKeyIsHandled) {
  Fixture f;
  std::int16_t waiting = 0;
  f.h.at(50, [&] { waiting = f.h.engine->triggersArmed; });
  f.h.key(fKey(5), 100);
  f.run();
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"desktop", "clock", "other"}));
  // The menu arms the triggers again after each key it handles, the quitting F10 included.
  EXPECT_EQ(std::int16_t{f.h.engine->triggersArmed}, 1);
}

// The console's Tab row has no screen, only its help page.
TEST(MenuTables, TabShowsTheMainMenusHelpPage) {
  Fixture f;
  f.h.keys({ui::kKeyTab, ui::kKeyEsc});
  f.h.key(fKey(10));
  std::vector<MenuEntry> entries(mainMenuEntries().begin(), mainMenuEntries().end());
  for (MenuEntry& e : entries) {
    if (e.key == fKey(10)) e.open = otherMenu;
  }
  runMainMenu(f.h.services, entries);
  EXPECT_TRUE(f.h.shownWith(2).shows("トップメニュー"));
  EXPECT_FALSE(f.h.shownWith(1).shows("トップメニュー"));
}

// The bars drawn from the console's tables read as they always did, with
// F6 for the external clock.
TEST(MenuTables, BarsComeFromTheRows) {
  using control::menuBarLabels;
  // Each $ stands for a function key without a row: F7 here, and in the other menu one for F2,
  // four for F4 to F7 and one for F9. Tab adds no label.
  EXPECT_EQ(menuBarLabels(mainMenuEntries(), false),
            platform::sjis(" ｼｰﾝ| ﾁｪｲｽ| ｷｭｰ|週ﾀｲﾏｰ|内ｸﾛｯｸ|外ｸﾛｯｸ|$週ﾀｲﾏｰ| 設定|その他"));
  EXPECT_EQ(menuBarLabels(settingsMenuEntries(), false),
            platform::sjis(" ｼｽﾃﾑ|パッチ|Ch属性|出制限|接点入"));
  // The other menu adds its own F10.
  std::vector<control::MenuEntry> other(otherMenuEntries().begin(), otherMenuEntries().end());
  other.push_back({fKey(10), " 終了", nullptr});
  EXPECT_EQ(menuBarLabels(other, false), platform::sjis(" ﾃﾞｨｽｸ|$ 印刷|$$$$初期化|$ 終了"));
  // True selects a row's second label where it has one, so only F3 changes.
  EXPECT_EQ(menuBarLabels(other, true), platform::sjis(" ﾃﾞｨｽｸ|$ﾚﾎﾟｰﾄ|$$$$初期化|$ 終了"));
}

}  // namespace
}  // namespace dimoria::shell
