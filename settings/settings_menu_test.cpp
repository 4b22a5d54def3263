/*
 * The settings menu runs here with a substitute key table whose functions only note their number,
 * so the tests see which entry a key picked without opening real screens. One test follows the
 * board output and the data files through a visit that ends with Esc; the other compares screens
 * and the order of calls.
 */
#include "settings/settings_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <filesystem>
#include <optional>
#include <vector>

#include "control/screen_harness.h"
#include "engine/board_access.h"
#include "ui/keys.h"

namespace dimoria::settings {
namespace {

using control::MenuEntry;
using control::ScreenServices;

// Shared by all tests of this file, since the table's functions receive only the services; a test
// must clear it before use.
std::vector<int> opened;
// The number is a template argument, so every entry gets a distinct function of the same
// signature.
template <int N>
void open(ScreenServices&) {
  opened.push_back(N);
}

const MenuEntry kEntries[] = {
    {ui::fKey(1), " ｼｽﾃﾑ", open<1>, true},  {ui::fKey(2), "パッチ", open<2>, true},
    {ui::fKey(3), "Ch属性", open<3>, true}, {ui::fKey(4), "出制限", open<4>, true},
    {ui::fKey(5), "接点入", open<5>, true},
};

TEST(SettingsMenuTest, BlacksOutAtEntryAndEscWritesNoFile) {
  control::ScreenHarness h;
  ASSERT_EQ(engine::probeBoard(*h.engine), 1);
  data::Level levels[data::kControlChannels] = {};
  levels[2] = 255;
  h.runner->showLevelsNow(0, levels);
  h.terminal.sleepMs(100);
  // The channel must be lit beforehand, or the zero after the menu would prove nothing.
  ASSERT_EQ(h.board.frame()[2], 255);
  // A second name for every data file: a file written anew (beside, then
  // renamed) or rewritten would no longer be the same file, or have its bytes.
  const auto kept = h.dir / "kept";
  std::filesystem::create_directory(kept);
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(h.dir)) {
    // This also skips the directory just created for the second names.
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    std::filesystem::create_hard_link(entry.path(), kept / name);
    before[name] = h.fileBytes(name);
  }
  h.key(ui::kKeyEsc, 200);
  runSettingsMenu(h.services, kEntries);
  EXPECT_EQ(h.board.frame()[2], 0);
  EXPECT_TRUE(h.shows(" 設定メニュー"));
  EXPECT_TRUE(h.shows("ｼｽﾃﾑ"));
  // Guards the loop below, which would pass without checking anything if no file had been found.
  EXPECT_EQ(before.size(), 10u);
  for (const auto& [name, bytes] : before) {
    EXPECT_TRUE(std::filesystem::equivalent(h.dir / name, kept / name)) << name;
    EXPECT_TRUE(h.fileBytes(name) == bytes) << name;
  }
}

TEST(SettingsMenuTest, FunctionKeysOpenTheirScreensAndOtherKeysChangeNothing) {
  control::ScreenHarness h;
  opened.clear();
  h.clearShown();
  std::optional<platform::Cells> first;
  platform::Cells last{};
  h.afterEveryMoment([&](std::uint64_t) {
    if (!first) first = h.terminal.shown();
    last = h.terminal.shown();
  });
  // None of these keys is in the table, so the first and last sampled screens must be equal.
  h.keys({ui::fKey(6), 'a', ui::kKeyEnter, ui::kKeyTab, ui::fKey(10)});
  h.key(ui::kKeyEsc, 300);
  runSettingsMenu(h.services, kEntries);
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first == last);
  EXPECT_TRUE(opened.empty());

  control::ScreenHarness h2;
  // The keys are out of table order, so the recorded sequence shows that each key finds its own
  // entry.
  h2.keys({ui::fKey(5), ui::fKey(1), ui::fKey(3), ui::fKey(2), ui::fKey(4), ui::kKeyEsc});
  runSettingsMenu(h2.services, kEntries);
  EXPECT_EQ(opened, (std::vector<int>{5, 1, 3, 2, 4}));
}

}  // namespace
}  // namespace dimoria::settings
