#include "control/screen_harness.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dimoria::control
