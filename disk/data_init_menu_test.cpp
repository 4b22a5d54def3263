#include "disk/data_init_menu.h"

#include <gtest/gtest.h>

#include "control/screen_harness.h"
#include "data/cue_line.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::disk {
namespace {

using ui::kKeyDown;
using ui::kKeyEnter;
using ui::kKeyEsc;

// A show on disk whose programs 1 and 12 hold a scene cue on line 1.
struct Fixture {
  control::ScreenHarness h;
  Fixture() {
    h.scene(0, 1, {{0, 255}});
    for (int p : {0, 11}) {
      h.show->store.loadProgram(p, 0);
      data::CueLine& line = h.show->cueBuffer.halves[0].lines[1];
      line.type = data::CueScene;
      line.startTime = 50;
      h.show->store.storeProgram(p);
    }
    h.saveAll();
  }
  // The type of line 1 of program p, in memory.
  int line1Type(int p) {
    h.show->store.loadProgram(p, 0);
    return h.show->cueBuffer.halves[0].lines[1].type;
  }
  bool sceneKept() {
    std::int16_t number = -1;
    return h.show->store.getScene(0, &number, nullptr, nullptr) == 1 && number == 1;
  }
};

TEST(DataInitMenu, AllDataNeedsBothYesAnswers) {
  struct Case {
    std::vector<std::uint16_t> answers;
    bool erased;
  } cases[] = {
      {{'y', kKeyEnter, 'y', kKeyEnter, kKeyEnter}, true},  // the last Enter acknowledges
      {{'y', kKeyEnter, kKeyEnter}, false},
      {{kKeyEnter}, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::string before = f.h.fileBytes("DMRDATA.CUE");
    f.h.key(kKeyEnter);  // the first item
    for (auto k : c.answers) f.h.key(k);
    f.h.key(kKeyEsc);
    runDataInitMenu(f.h.services);
    EXPECT_EQ(f.sceneKept(), !c.erased);
    EXPECT_EQ(f.line1Type(0) == data::CueEmpty, c.erased);
    EXPECT_EQ(f.h.fileBytes("DMRDATA.CUE") == before, !c.erased);
  }
}

TEST(DataInitMenu, AllProgramsClearsEveryProgramAndSavesThemButNotTheScenes) {
  Fixture f;
  const std::string scenes = f.h.fileBytes("DMRDATA.SCN");
  const std::string programs = f.h.fileBytes("DMRDATA.CUE");
  f.h.keys({kKeyDown, kKeyEnter, 'y', kKeyEnter, kKeyEnter, kKeyEsc});
  runDataInitMenu(f.h.services);
  EXPECT_EQ(f.line1Type(0), data::CueEmpty);
  EXPECT_EQ(f.line1Type(11), data::CueEmpty);
  EXPECT_TRUE(f.sceneKept());
  EXPECT_EQ(f.h.fileBytes("DMRDATA.SCN"), scenes);
  EXPECT_NE(f.h.fileBytes("DMRDATA.CUE"), programs);
}

TEST(DataInitMenu, OneProgramClearsAndSavesOnlyThatProgram) {
  Fixture f;
  f.h.keys({kKeyDown, kKeyDown, kKeyEnter});
  f.h.type("12");
  f.h.keys({kKeyEnter, 'y', kKeyEnter, kKeyEnter, kKeyEsc});
  runDataInitMenu(f.h.services);
  EXPECT_EQ(f.line1Type(11), data::CueEmpty);
  EXPECT_EQ(f.line1Type(0), data::CueScene);
  // Reloaded from the file, program 1 still has its cue, program 12 not.
  f.h.files->loadAll();
  EXPECT_EQ(f.line1Type(0), data::CueScene);
  EXPECT_EQ(f.line1Type(11), data::CueEmpty);
}

TEST(DataInitMenu, CancelledOrRefusedEntriesChangeNothing) {
  Fixture f;
  const std::string programs = f.h.fileBytes("DMRDATA.CUE");
  // Cancelled, out of range (0), then No to program 12.
  f.h.keys({kKeyDown, kKeyDown, kKeyEnter, kKeyEsc});
  f.h.key(kKeyEnter);
  f.h.type("0");
  f.h.key(kKeyEnter);
  f.h.key(kKeyEnter);
  f.h.type("12");
  f.h.keys({kKeyEnter, kKeyEnter, kKeyEsc});
  runDataInitMenu(f.h.services);
  EXPECT_EQ(f.line1Type(11), data::CueScene);
  EXPECT_EQ(f.h.fileBytes("DMRDATA.CUE"), programs);
}

TEST(DataInitMenu, ReopensOnTheItemChosenLast) {
  Fixture f;
  // Item 3 cancelled; Enter alone then opens item 3 again, which erases
  // program 12.
  f.h.keys({kKeyDown, kKeyDown, kKeyEnter, kKeyEsc, kKeyEnter});
  f.h.type("12");
  f.h.keys({kKeyEnter, 'y', kKeyEnter, kKeyEnter, kKeyEsc});
  runDataInitMenu(f.h.services);
  EXPECT_EQ(f.line1Type(11), data::CueEmpty);
  EXPECT_EQ(f.line1Type(0), data::CueScene);
}

}  // namespace
}  // namespace dimoria::disk

namespace dimoria::disk {
namespace {

// A save that fails is shown with its reason instead of the success
// message, the files keep the old show, and the menu goes on.
TEST(DataInitMenu, AFailedSaveIsReportedInsteadOfTheSuccess) {
  struct Case {
    std::vector<std::uint16_t> keys;  // from the pick list to the last answer
    const char* success;
  } cases[] = {
      {{kKeyEnter, 'y', kKeyEnter, 'y', kKeyEnter}, "全てのデータが消去・初期化されました"},
      {{kKeyDown, kKeyEnter, 'y', kKeyEnter}, "全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑが消去・初期化されました"},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::string programs = f.h.fileBytes("DMRDATA.CUE");
    f.h.fileService.setFailAfterTempWrite(true);
    for (auto k : c.keys) f.h.key(k);
    f.h.key(kKeyEnter, 500);  // acknowledges the failure
    f.h.key(kKeyEsc);
    runDataInitMenu(f.h.services);
    EXPECT_TRUE(f.h.sawShown("ERROR!")) << c.success;
    EXPECT_FALSE(f.h.sawShown(c.success)) << c.success;
    EXPECT_EQ(f.h.fileBytes("DMRDATA.CUE"), programs);
  }
}

}  // namespace
}  // namespace dimoria::disk
