/*
 * Draws a menu from its table of rows and turns a key into the screen or help page of its row. The
 * opened screen runs inside key(), and once it returns, redraw_ makes the next draw() paint the
 * whole menu again over what was left. One table lookup serves both the keys and the bar labels.
 */
#include "control/menu.h"

#include "platform/text/sjis.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/text_screen.h"
#include "ui/title_screen.h"
#include "ui/window.h"

namespace dimoria::control {

const MenuEntry* findMenuEntry(MenuTable table, std::uint16_t key) {
  for (const MenuEntry& entry : table) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// With labels A on F1 and C on F3 alone the result is "A|$C": | closes a label, $ holds the place
// of F2, and the tail is stripped.
std::string menuBarLabels(MenuTable table, bool optionX) {
  std::string labels;
  for (int n = 1; n <= 10; ++n) {
    const MenuEntry* entry = findMenuEntry(table, ui::fKey(n));
    const char* label =
        entry == nullptr ? nullptr : (optionX && entry->labelX ? entry->labelX : entry->label);
    if (label == nullptr || *label == '\0') {
      labels += '$';
    } else {
      labels += platform::sjis(label);
      labels += '|';
    }
  }
  // Nothing after the last label: the bar reads the rest as empty.
  while (!labels.empty() && (labels.back() == '$' || labels.back() == '|')) labels.pop_back();
  return labels;
}

// The rows are copied, so the table need not outlive the menu, but the strings they point to must.
MenuScreen::MenuScreen(ScreenServices& s, MenuTable entries, bool escLeaves)
    : s_(s), entries_(entries.begin(), entries.end()), escLeaves_(escLeaves) {}

void MenuScreen::open() {
  drawMenu();
  redraw_ = false;
}

bool MenuScreen::key(std::uint16_t key) {
  if (escLeaves_ && key == ui::kKeyEsc) return false;
  if (const MenuEntry* entry = findMenuEntry(entries_, key)) {
    if (entry->desktopFirst) s_.screen.paintDesktop();
    // A row with neither screen nor help still causes a redraw.
    if (entry->open != nullptr) {
      entry->open(s_);
    } else if (entry->help != nullptr) {
      ui::showHelp(s_.screen, entry->help);
    }
    redraw_ = true;
  } else if (otherKey(key)) {
    redraw_ = true;
  }
  return true;
}

bool MenuScreen::otherKey(std::uint16_t) { return false; }

void MenuScreen::draw() {
  if (!redraw_) return;
  redraw_ = false;
  drawMenu();
}

void MenuScreen::drawMenu() {
  ui::TextScreen& sc = s_.screen;
  if (paintsDesktop()) sc.paintDesktop();
  ui::showTitle(sc, s_.optionK);
  ui::drawMenuBarAndStatus(sc, menuBarLabels(entries_, s_.optionX));
  sc.resetTextWindow();
  drawCaption();
}

void runMenu(ScreenServices& s, MenuScreen& menu) { ui::runScreen(s.screen, menu); }

}  // namespace dimoria::control
