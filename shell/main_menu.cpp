#include "shell/main_menu.h"

#include "control/menu.h"
#include "control/run_screen.h"
#include "platform/text/sjis.h"
#include "shell/typed_words.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace dimoria::shell {

namespace {

// Tab and F1 to F10 are the menu's own keys, with or without a screen.
bool isMenuKey(std::uint16_t key) {
  if (key == ui::kKeyTab) return true;
  for (int n = 1; n <= 10; ++n) {
    if (key == ui::fKey(n)) return true;
  }
  return false;
}

// The main menu draws over the title screen as it stands, starts programs
// from triggered contact inputs between keys and takes the words typed
// blind. The contact triggers are armed only while the menu itself waits.
class MainMenu : public control::MenuScreen {
 public:
  MainMenu(control::ScreenServices& s, control::MenuTable entries)
      : MenuScreen(s, entries, false) {}

  void open() override {
    s_.contacts.setTriggersArmed(true);
    MenuScreen::open();
  }
  void pass() override {
    const int contact = control::firstTriggered(s_.show, [this] { s_.screen.beepOk(); });
    if (contact < 0) return;
    s_.screen.paintDesktop();
    if (control::fireContact(s_.show, s_.contacts, contact) == 1) {
      control::runInternalClock(s_, control::kEntryStarted);
      s_.contacts.setTriggersArmed(true);
    }
    redrawLater();
  }
  bool key(std::uint16_t key) override {
    s_.contacts.setTriggersArmed(false);
    MenuScreen::key(key);
    s_.contacts.setTriggersArmed(true);
    return true;
  }

 protected:
  bool paintsDesktop() const override { return false; }
  void drawCaption() override {
    ui::TextScreen& sc = s_.screen;
    sc.setBlackOn(ui::kGreen);
    sc.gotoXY(3, 23);
    sc.print("%-27s", platform::sjis(" 編集メニュー").c_str());
    sc.gotoXY(33, 23);
    sc.print("%-27s", platform::sjis(" 実行メニュー").c_str());
  }
  bool otherKey(std::uint16_t key) override {
    if (key == ui::kKeyEnter) {
      switch (typed_.enter()) {
        case TypedCommand::Utility:
          if (!s_.config.utility.command.empty() && s_.runCommand) {
            s_.runCommand(s_.config.utility.command, true);
          }
          return true;
        case TypedCommand::Debug: s_.debugKeys = true; return false;
        case TypedCommand::None: return false;
      }
      return false;
    }
    if (isMenuKey(key)) return true;
    // Part of a word typed blind.
    typed_.key(key);
    return false;
  }

 private:
  TypedWords typed_;
};

}  // namespace

void runMainMenu(control::ScreenServices& s, control::MenuTable entries) {
  MainMenu menu(s, entries);
  control::runMenu(s, menu);
}

}  // namespace dimoria::shell
