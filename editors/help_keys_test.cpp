/*
 * Opens each editor screen with three keys already queued, and checks that Tab brings up help text
 * belonging to that screen and that Esc takes it away. The harness looks up what was shown by the
 * number of keys still waiting: with two left the help is open, with one left it is closed.
 */
#include <gtest/gtest.h>

#include "editors/chase_editor.h"
#include "editors/editor_test_support.h"
#include "editors/lists.h"
#include "editors/scene_editor.h"
#include "ui/keys.h"

namespace dimoria::editors {
namespace {

// Tab opens each screen's own help page; Esc gives the screen back.
TEST(EditorHelpTest, TabShowsTheScreensPage) {
  struct Case {
    void (*open)(control::ScreenServices&);
    const char* line;  // a text only that page shows
  };
  const Case cases[] = {
      {[](control::ScreenServices& s) { sceneEditor(s, -1); }, "編集するシーン番号を指定"},
      {[](control::ScreenServices& s) { chaseEditor(s, -1); }, "編集するチェイス番号を指定"},
      {[](control::ScreenServices& s) { chaseTest(s, 0); }, "ステップタイムを入力"},
      {[](control::ScreenServices& s) { sceneList(s); }, "選んだシーンを削除"},
      {[](control::ScreenServices& s) { chaseList(s); }, "前の画面に戻る"},
  };
  for (const Case& c : cases) {
    control::ScreenHarness h;
    h.key(ui::kKeyTab);
    // The first Esc closes the help page, the second leaves the screen so that the call under test
    // returns.
    h.key(ui::kKeyEsc);
    h.key(ui::kKeyEsc);
    h.clearShown();
    c.open(h.services);
    EXPECT_TRUE(h.shownWith(2).shows(c.line)) << c.line;
    EXPECT_FALSE(h.shownWith(1).shows(c.line)) << c.line;
  }
}

}  // namespace
}  // namespace dimoria::editors
