#include "disk/other_menu.h"

#include <gtest/gtest.h>

#include "disk/fake_menu_ui.h"
#include "platform/text/sjis.h"

namespace dimoria::disk {
namespace {

TEST(OtherMenu, QuitQuestion) {
  struct Case {
    std::deque<std::uint16_t> keys;
    std::deque<bool> answers;
    bool quit;
    int draws;
  } cases[] = {
      {{0x4400}, {true}, true, 1},             // F10, Yes
      {{0x4400, 0x011B}, {false}, false, 2},   // F10, No: back in the menu, redrawn
      {{0x011B}, {}, false, 1},                // Esc
  };
  for (const auto& c : cases) {
    FakeMenuUi ui;
    ui.keys = c.keys;
    ui.answers = c.answers;
    EXPECT_EQ(runOtherMenu(ui, false, {}), c.quit);
    EXPECT_EQ(ui.menuDraws, c.draws);
    EXPECT_TRUE(ui.keys.empty());
  }
}

TEST(OtherMenu, KeysWithoutMeaningDoNothingAndDoNotRedraw) {
  FakeMenuUi ui;
  int opened = 0;
  OtherMenuActions actions{[&] { ++opened; }, [&] { ++opened; }, [&] { ++opened; }};
  ui.keys = {0x3C00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4300, 'a', 0x011B};
  EXPECT_FALSE(runOtherMenu(ui, false, actions));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(ui.menuDraws, 1);
}

TEST(OtherMenu, EntriesOpenTheirMenusAndRedraw) {
  FakeMenuUi ui;
  std::vector<int> opened;
  OtherMenuActions actions{[&] { opened.push_back(1); }, {}, [&] { opened.push_back(8); }};
  ui.keys = {0x3B00, 0x3D00, 0x4200, 0x011B};  // F3 has no menu here: nothing
  runOtherMenu(ui, true, actions);
  EXPECT_EQ(opened, (std::vector<int>{1, 8}));
  EXPECT_EQ(ui.menuDraws, 3);
  EXPECT_NE(ui.lastBar.find(platform::sjis("ﾚﾎﾟｰﾄ")), std::string::npos);
}

}  // namespace
}  // namespace dimoria::disk
