// The main menu: dispatches the function keys to the editors, run screens
// and menus, starts programs from triggered contact inputs, and takes the
// words typed blind ("qltv", "@debug").
#pragma once

#include <cstdint>
#include <functional>

namespace dimoria::shell {

class MainMenuUi {
 public:
  virtual ~MainMenuUi() = default;
  // showTitle, the menu bar " ｼｰﾝ| ﾁｪｲｽ| ｷｭｰ|週ﾀｲﾏｰ|内ｸﾛｯｸ|$$週ﾀｲﾏｰ| 設定|その他"
  // and the two group labels on row 23.
  virtual void drawMainMenu() = 0;
  virtual void paintDesktop() = 0;
  // keyWaiting; without a key it sleeps until a tick changes the screen.
  virtual bool keyWaiting() = 0;
  virtual std::uint16_t readCommandKey() = 0;
};

// Each screen the menu opens. An empty entry leaves its key doing nothing
// (the screen is not part of this build yet).
struct MainMenuActions {
  std::function<void()> help;            // Tab
  std::function<void()> sceneEditor;     // F1
  std::function<void()> chaseEditor;     // F2
  std::function<void()> cueEditor;       // F3
  std::function<void()> timerEditor;     // F4: the weekly timer editor
  std::function<void(int entryMode)> internalClock;  // F5 (mode 0), contacts (mode 2)
  std::function<void()> weeklyTimerRun;  // F8: the weekly-timer run screen, mode 0
  std::function<void()> settingsMenu;    // F9
  std::function<bool()> otherMenu;       // F10: true when the operator quit
  std::function<void()> runUtility;      // "qltv"
  // Contact inputs: the first triggered entry (-1 none, with beepOk when
  // found) and firing it (1 when a program was started).
  std::function<int()> firstTriggered;
  std::function<int(int)> fireContact;
  std::function<void(bool)> setTriggersArmed;
};

// Runs until the other menu's quit is confirmed.
void runMainMenu(MainMenuUi& ui, const MainMenuActions& actions, bool& debugKeys);

}  // namespace dimoria::shell
