/*
 * Runs the other menu with queued keys and small key tables, then checks the quit flag, the
 * screens opened and the labels shown. Each run's keys must end the menu, either with Esc or with
 * a confirmed quit.
 */
#include "disk/other_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::disk {
namespace {

using control::MenuEntry;
using control::ScreenServices;

// Shared by the two functions below, since they are written without captures; a test that compares
// it has to clear it first.
std::vector<int> opened;
void openOne(ScreenServices&) { opened.push_back(1); }
void openEight(ScreenServices&) { opened.push_back(8); }

TEST(OtherMenu, QuitQuestion) {
  struct Case {
    std::vector<std::uint16_t> keys;
    bool quit;
  } cases[] = {
      {{ui::fKey(10), 'y', ui::kKeyEnter}, true},           // F10, Yes
      {{ui::fKey(10), ui::kKeyEnter, ui::kKeyEsc}, false},  // F10, No: back in the menu
      {{ui::fKey(10), ui::kKeyEsc, ui::fKey(10), 'y', ui::kKeyEnter}, true},
      {{ui::kKeyEsc}, false},  // Esc
  };
  for (const auto& c : cases) {
    control::ScreenHarness h;
    for (auto k : c.keys) h.key(k);
    // The table is empty, so the F10 entry comes from the menu itself.
    runOtherMenu(h.services, {});
    EXPECT_EQ(h.services.quitRequested, c.quit);
    // An empty queue shows that the menu did not end before the last key.
    EXPECT_EQ(h.terminal.keysLeft(), 0u);
  }
}

TEST(OtherMenu, EntriesOpenTheirScreensOnlyForTheirKeys) {
  control::ScreenHarness h;
  opened.clear();
  const MenuEntry entries[] = {{ui::fKey(1), " ﾃﾞｨｽｸ", openOne, true},
                               {ui::fKey(8), "初期化", openEight, true}};
  // F3 has no screen here; the other keys mean nothing in this menu.
  h.keys({ui::fKey(2), ui::fKey(4), 'a', ui::fKey(1), ui::fKey(3), ui::fKey(8), ui::kKeyEsc});
  runOtherMenu(h.services, entries);
  // Of the seven keys just F1 and F8 leave an entry, in the order pressed.
  EXPECT_EQ(opened, (std::vector<int>{1, 8}));
  EXPECT_FALSE(h.services.quitRequested);
}

TEST(OtherMenu, MenuBarNamesTheReportsWithTheXSwitch) {
  for (bool optionX : {false, true}) {
    control::ScreenHarness h;
    h.services.optionX = optionX;
    h.key(ui::kKeyEsc);
    // The fifth field is the label shown in place of the second when optionX is set.
    const MenuEntry entries[] = {{ui::fKey(3), " 印刷", openOne, true, "ﾚﾎﾟｰﾄ"}};
    runOtherMenu(h.services, entries);
    EXPECT_EQ(h.shows("ﾚﾎﾟｰﾄ"), optionX);
    EXPECT_EQ(h.shows("印刷"), !optionX);
    EXPECT_TRUE(h.shows("その他のメニュー"));
  }
}

}  // namespace
}  // namespace dimoria::disk
