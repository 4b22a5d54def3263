#include "settings/settings_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "control/screen_harness.h"
#include "engine/board_access.h"
#include "settings/screen_watch.h"
#include "ui/keys.h"

namespace dimoria::settings {
namespace {

using control::MenuEntry;
using control::ScreenServices;

std::vector<int> opened;
template <int N>
void open(ScreenServices&) {
  opened.push_back(N);
}

const MenuEntry kEntries[] = {
    {ui::fKey(1), open<1>, true}, {ui::fKey(2), open<2>, true}, {ui::fKey(3), open<3>, true},
    {ui::fKey(4), open<4>, true}, {ui::fKey(5), open<5>, true},
};

int filesIn(const std::filesystem::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(SettingsMenuTest, BlacksOutAtEntryAndEscWritesNoFile) {
  control::ScreenHarness h;
  ASSERT_EQ(engine::probeBoard(*h.engine), 1);
  data::Level levels[data::kControlChannels] = {};
  levels[2] = 255;
  h.runner->showLevelsNow(0, levels);
  h.terminal.sleepMs(100);
  ASSERT_EQ(h.board.frame()[2], 255);
  h.key(ui::kKeyEsc, 200);
  runSettingsMenu(h.services, kEntries);
  EXPECT_EQ(h.board.frame()[2], 0);
  EXPECT_TRUE(h.shows(" 設定メニュー"));
  EXPECT_TRUE(h.shows("ｼｽﾃﾑ"));
  EXPECT_EQ(filesIn(h.dir), 0);
}

TEST(SettingsMenuTest, FunctionKeysOpenTheirScreensAndOtherKeysChangeNothing) {
  control::ScreenHarness h;
  opened.clear();
  testing::ScreenWatch watch(h);
  std::optional<platform::Cells> first;
  platform::Cells last{};
  watch.onStep = [&] {
    if (!first) first = h.terminal.shown();
    last = h.terminal.shown();
  };
  h.keys({ui::fKey(6), 'a', ui::kKeyEnter, ui::kKeyTab, ui::fKey(10)});
  h.key(ui::kKeyEsc, 300);
  runSettingsMenu(h.services, kEntries);
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first == last);
  EXPECT_TRUE(opened.empty());

  control::ScreenHarness h2;
  h2.keys({ui::fKey(5), ui::fKey(1), ui::fKey(3), ui::fKey(2), ui::fKey(4), ui::kKeyEsc});
  runSettingsMenu(h2.services, kEntries);
  EXPECT_EQ(opened, (std::vector<int>{5, 1, 3, 2, 4}));
}

}  // namespace
}  // namespace dimoria::settings
