// The console's menus: a table of rows, each a key with its menu-bar label
// and the screen it opens; the menu bar is drawn from the table, and one
// menu screen runs every menu (main, settings, other) through the shared
// screen loop. Adding a screen to a menu is one row of its table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "control/screen_services.h"
#include "ui/screen.h"

namespace dimoria::control {

// One row of a menu: the key, its menu-bar label (UTF-8, F1 to F10 only;
// empty for none), the screen it opens and, with `desktopFirst`, the
// desktop painted before it opens. `labelX` replaces the label when the X
// switch is on (reports instead of printing). A row without a screen shows
// its help page (the menu's Tab).
using ScreenFunction = void (*)(ScreenServices&);
struct MenuEntry {
  std::uint16_t key;
  const char* label;
  ScreenFunction open;
  bool desktopFirst = false;
  const char* labelX = nullptr;
  const std::uint8_t* help = nullptr;
};
using MenuTable = std::span<const MenuEntry>;

// The entry for `key`, null when the menu has none.
const MenuEntry* findMenuEntry(MenuTable table, std::uint16_t key);

// The menu bar's label string for the table: "|" after each label, "$" for
// an F key without one (the form ui::drawMenuBar takes, in CP932).
std::string menuBarLabels(MenuTable table, bool optionX);

// A menu on the screen loop: draws the title, the bar from the table and
// its caption; opens the row of a key; leaves on Esc when `escLeaves` and
// whenever `quitRequested` is set.
class MenuScreen : public ui::Screen {
 public:
  MenuScreen(ScreenServices& s, MenuTable entries, bool escLeaves);

  void open() override;
  bool key(std::uint16_t key) override;
  void draw() override;
  bool finished() const override { return s_.quitRequested; }

 protected:
  // Row 23 under the bar.
  virtual void drawCaption() = 0;
  // Paints the desktop before the title (the main menu draws over it).
  virtual bool paintsDesktop() const { return true; }
  // A key without a row; true when the menu is to be drawn again.
  virtual bool otherKey(std::uint16_t key);
  void redrawLater() { redraw_ = true; }

  ScreenServices& s_;
  std::vector<MenuEntry> entries_;

 private:
  void drawMenu();
  bool escLeaves_;
  bool redraw_ = true;
};

// Runs a menu from open to close.
void runMenu(ScreenServices& s, MenuScreen& menu);

}  // namespace dimoria::control
