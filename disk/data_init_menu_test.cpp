#include "disk/data_init_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/fake_menu_ui.h"
#include "platform/text/sjis.h"

namespace dimoria::disk {
namespace {

struct Recorder {
  std::vector<std::string> calls;
  bool savesFail = false;
  DataInitActions actions() {
    return {[this] { calls.push_back("initialiseAll"); return !savesFail; },
            [this](int p) { calls.push_back("clear " + std::to_string(p)); },
            [this] { calls.push_back("saveAll"); return !savesFail; },
            [this](int p) { calls.push_back("save " + std::to_string(p)); return !savesFail; },
            [this] { calls.push_back("report"); }};
  }
};

TEST(DataInitMenu, AllDataNeedsBothYesAnswers) {
  struct Case {
    std::deque<bool> answers;
    bool erased;
  } cases[] = {{{true, true}, true}, {{true, false}, false}, {{false}, false}};
  for (const auto& c : cases) {
    FakeMenuUi ui;
    ui.picks = {0};
    ui.answers = c.answers;
    Recorder r;
    runDataInitMenu(ui, r.actions());
    EXPECT_EQ(r.calls.size(), c.erased ? 1u : 0u);
    if (c.erased) {
      EXPECT_EQ(ui.log.back(), "destroy");
      EXPECT_EQ(ui.log[ui.log.size() - 2],
                "box0 |" + platform::sjis("全てのデータが消去・初期化されました"));
    }
  }
}

TEST(DataInitMenu, AllProgramsClearsSixteenThenSaves) {
  FakeMenuUi ui;
  ui.picks = {1};
  ui.answers = {true};
  Recorder r;
  runDataInitMenu(ui, r.actions());
  ASSERT_EQ(r.calls.size(), 17u);
  EXPECT_EQ(r.calls[0], "clear 0");
  EXPECT_EQ(r.calls[15], "clear 15");
  EXPECT_EQ(r.calls[16], "saveAll");
}

TEST(DataInitMenu, OneProgramClearsAndSavesOnlyThatProgram) {
  FakeMenuUi ui;
  ui.picks = {2};
  ui.numbers = {12};
  ui.answers = {true};
  Recorder r;
  runDataInitMenu(ui, r.actions());
  EXPECT_EQ(r.calls, (std::vector<std::string>{"clear 11", "save 11"}));
  bool asked = false;
  for (const auto& line : ui.log) {
    if (line.find(platform::sjis("   キュー12を消去・初期化します    ")) != std::string::npos) {
      asked = true;
    }
  }
  EXPECT_TRUE(asked);
}

TEST(DataInitMenu, CancelledOrRefusedEntriesChangeNothing) {
  FakeMenuUi ui;
  ui.picks = {2, 2, 2};
  ui.numbers = {std::nullopt, 0, 5};  // cancelled, out of range, then No
  ui.answers = {false};
  Recorder r;
  runDataInitMenu(ui, r.actions());
  EXPECT_TRUE(r.calls.empty());
}

TEST(DataInitMenu, ReopensOnTheItemChosenLast) {
  FakeMenuUi ui;
  ui.picks = {2, 1, 0};
  ui.numbers = {std::nullopt};
  Recorder r;
  runDataInitMenu(ui, r.actions());
  EXPECT_EQ(ui.pickInitials, (std::vector<int>{0, 2, 1, 0}));
}

// A save that fails is reported, and the success message is not shown;
// the menu goes on.
TEST(DataInitMenu, AFailedSaveIsReportedInsteadOfTheSuccess) {
  struct Case {
    int pick;
    std::deque<bool> answers;
    const char* lastCall;
    const char* success;
  } cases[] = {
      {0, {true, true}, "initialiseAll", "全てのデータが消去・初期化されました"},
      {1, {true}, "saveAll", "全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑが消去・初期化されました"},
      {2, {true}, "save 4", "キュー5が消去・初期化されました"},
  };
  for (const auto& c : cases) {
    FakeMenuUi ui;
    ui.picks = {c.pick};
    ui.numbers = {5};
    ui.answers = c.answers;
    Recorder r;
    r.savesFail = true;
    runDataInitMenu(ui, r.actions());
    ASSERT_GE(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[r.calls.size() - 2], c.lastCall);
    EXPECT_EQ(r.calls.back(), "report");
    for (const auto& line : ui.log) {
      EXPECT_EQ(line.find(platform::sjis(c.success)), std::string::npos) << line;
    }
    EXPECT_EQ(ui.log.back(), "destroy");
  }
}

}  // namespace
}  // namespace dimoria::disk
