#include "control/screen_harness.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/keys.h"

namespace dimoria::control {
namespace {

TEST(ScreenHarnessTest, ScreensRunOnVirtualTimeWithTicksAndCellsReadBack) {
  ScreenHarness h;
  h.scene(0, 12, {{0, 255}, {9, 128}}, "front");
  // A notice acknowledged after two seconds: the engine ticked meanwhile.
  h.key(ui::kKeyEnter, 2000);
  EXPECT_EQ(ui::messageBox(h.screen, platform::sjis("保存しました"), "", 0), 1);
  EXPECT_GE(h.ticked, 100u);
  EXPECT_LE(h.ticked, 110u);
  EXPECT_FALSE(h.shows("保存しました"));
  ui::messageBox(h.screen, "", platform::sjis("保存しました"), 2);
  h.screen.refreshScreen();
  EXPECT_TRUE(h.shows("保存しました"));

  std::int16_t number = 0;
  data::Level levels[data::kControlChannels] = {};
  char name[21] = {};
  ASSERT_EQ(h.show->store.getScene(0, &number, name, levels), 1);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(levels[9], 128);
  EXPECT_STREQ(name, "front");

  // The show directory starts with the empty show's files; the store's
  // changes reach them when asked.
  const std::string before = h.fileBytes("DMRDATA.SCN");
  EXPECT_EQ(before.size(), 2000u * sizeof(data::Scene));
  h.saveAll();
  EXPECT_NE(h.fileBytes("DMRDATA.SCN"), before);
  EXPECT_EQ(h.fileBytes("DMRDATA.SCN").substr(0, 2), std::string("\x0c\x00", 2));
}

TEST(ScreenHarnessTest, MemoryKeepsOneObjectOfEachTypeForTheRun) {
  ScreenHarness h;
  struct ListPosition {
    int row = 3;
  };
  h.services.memory.get<ListPosition>().row = 7;
  EXPECT_EQ(h.services.memory.get<ListPosition>().row, 7);
  EXPECT_EQ(h.services.memory.get<int>(), 0);
}

TEST(ScreenHarnessTest, TheLogKeepsWhatTheScreenShowedAsItWaited) {
  ScreenHarness h;
  h.key(ui::kKeyEnter, 500);
  ui::messageBox(h.screen, platform::sjis("保存しました"), "", 0);
  EXPECT_FALSE(h.shows("保存しました"));  // gone with the key
  EXPECT_TRUE(h.shownWith(1).shows("保存しました"));
  EXPECT_GT(h.shownWith(1).ms, 0u);
  EXPECT_FALSE(h.shownWith(0).taken());  // no wait after the last key
  EXPECT_FALSE(h.shownWith(7).taken());
  EXPECT_TRUE(h.sawShown("保存しました"));
  EXPECT_FALSE(h.sawShown("読み込み中"));
  h.clearShown();
  EXPECT_FALSE(h.sawShown("保存しました"));
  EXPECT_FALSE(h.shownWith(1).taken());
}

TEST(ScreenHarnessTest, HooksRunBeforeAndAfterTheTicksOfEachMoment) {
  ScreenHarness h;
  std::vector<std::uint64_t> before, after;
  h.everyMoment([&](std::uint64_t) { before.push_back(h.ticked); });
  h.afterEveryMoment([&](std::uint64_t) { after.push_back(h.ticked); });
  h.wallClockFrom([](std::uint64_t ms) {
    return platform::CivilTime{2024, 1, 1 + static_cast<int>(ms / 1000), 9, 0, 0};
  });
  h.key(ui::kKeyEnter, 3000);
  ui::messageBox(h.screen, "x", "", 0);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.size(), after.size());
  EXPECT_LT(before.back(), after.back());  // the moment's tick came between
  platform::ClockReading r{};
  platform::readClock(h.clock, r);
  EXPECT_EQ(r.day, 4);  // three virtual seconds: three days on
}

// A screen driven key by key: what a test sees between keys.
struct Counter : ui::Screen {
  ScreenHarness& h;
  int count = 0;
  explicit Counter(ScreenHarness& harness) : h(harness) {}
  void open() override {}
  bool key(std::uint16_t k) override {
    if (k == '+') ++count;
    return k != ui::kKeyEsc;
  }
  void draw() override {
    h.screen.gotoXY(1, 1);
    h.screen.print("count %d", count);
  }
};

TEST(ScreenHarnessTest, DrivesAScreenKeyByKey) {
  ScreenHarness h;
  Counter c(h);
  h.openScreen(c);
  EXPECT_EQ(h.text(1, 1, 7), "count 0");
  EXPECT_TRUE(h.press(c, '+'));
  EXPECT_TRUE(h.press(c, '+'));
  EXPECT_EQ(h.text(1, 1, 7), "count 2");
  EXPECT_FALSE(h.press(c, ui::kKeyEsc));
  EXPECT_EQ(h.text(1, 1, 7), "count 2");  // a leaving key draws nothing more
}

}  // namespace
}  // namespace dimoria::control
