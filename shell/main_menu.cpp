#include "shell/main_menu.h"

#include "shell/typed_words.h"

namespace dimoria::shell {

namespace {

constexpr std::uint16_t kTab = 0x0F09;
constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kF1 = 0x3B00;
constexpr std::uint16_t kF2 = 0x3C00;
constexpr std::uint16_t kF3 = 0x3D00;
constexpr std::uint16_t kF4 = 0x3E00;
constexpr std::uint16_t kF5 = 0x3F00;
constexpr std::uint16_t kF6 = 0x4000;
constexpr std::uint16_t kF7 = 0x4100;
constexpr std::uint16_t kF8 = 0x4200;
constexpr std::uint16_t kF9 = 0x4300;
constexpr std::uint16_t kF10 = 0x4400;

void call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

void runMainMenu(MainMenuUi& ui, const MainMenuActions& a, bool& debugKeys) {
  bool redraw = true;
  bool quit = false;
  TypedWords typed;
  auto arm = [&](bool armed) {
    if (a.setTriggersArmed) a.setTriggersArmed(armed);
  };
  // Screens that paint the desktop before they open.
  auto openScreen = [&](const std::function<void()>& screen) {
    if (!screen) return;
    ui.paintDesktop();
    screen();
  };
  arm(true);
  while (!quit) {
    if (redraw) {
      ui.drawMainMenu();
      redraw = false;
    }
    const int contact = a.firstTriggered ? a.firstTriggered() : -1;
    if (contact >= 0) {
      ui.paintDesktop();
      if (a.fireContact && a.fireContact(contact) == 1 && a.internalClock) {
        a.internalClock(2);
        arm(true);
      }
      redraw = true;
    }
    if (!ui.keyWaiting()) continue;
    arm(false);
    const std::uint16_t key = ui.readCommandKey();
    redraw = true;
    switch (key) {
      case kTab: call(a.help); break;
      case kF1: openScreen(a.sceneEditor); break;
      case kF2: openScreen(a.chaseEditor); break;
      case kF3: openScreen(a.cueEditor); break;
      case kF4: openScreen(a.timerEditor); break;
      case kF5:
        if (a.internalClock) {
          ui.paintDesktop();
          a.internalClock(0);
        }
        break;
      case kF8: openScreen(a.weeklyTimerRun); break;
      case kF9: call(a.settingsMenu); break;
      case kF10:
        if (a.otherMenu) quit = a.otherMenu();
        break;
      case kF6:
      case kF7:
        break;
      case kEnter:
        switch (typed.enter()) {
          case TypedCommand::Utility: call(a.runUtility); break;
          case TypedCommand::Debug:
            debugKeys = true;
            redraw = false;
            break;
          case TypedCommand::None: redraw = false; break;
        }
        break;
      default:
        typed.key(key);
        redraw = false;
        break;
    }
    arm(true);
  }
}

}  // namespace dimoria::shell
