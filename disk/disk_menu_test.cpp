/*
 * Drives the disk menu and the floppy format through a screen harness with queued keys and
 * replaced callbacks. The first test follows one menu session and compares the pause calls, the
 * tick counter and the rows shown. The second calls formatFloppy directly for each outcome and
 * checks that the screen comes back unchanged.
 */
#include "disk/disk_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::disk {
namespace {

using control::ScreenHarness;

// Joins rows 1 to 24, 80 columns each, without separators, so two results can be compared as whole
// screens.
std::string screenText(ScreenHarness& h) {
  std::string all;
  for (int y = 1; y <= 24; ++y) all += h.screen.textAt(1, y, 80);
  return all;
}

TEST(DiskMenuTest, TheTickIsPausedFromTheFirstDrawingToTheEndAndTheListReopensOnTheLastItem) {
  ScreenHarness h;
  std::vector<bool> pauses;
  bool drawnWhenPaused = false;
  // Looks at the screen inside the callback, because only there can it be seen that the window was
  // drawn before the pause.
  h.services.pauseTick = [&](bool paused) {
    pauses.push_back(paused);
    if (paused)
      drawnWhenPaused = screenText(h).find(platform::sjis("ディスク操作")) != std::string::npos;
    h.ticking = !paused;
  };
  int formats = 0;
  // The comma expression counts the call and returns 0, so formatFloppy takes its success path and
  // no error box needs a key.
  h.services.runCommand = [&](const std::string&, bool) { return ++formats, 0; };
  h.config.floppy.format = "format-it";
  // Item 4 by its hotkey, the question answered No; Enter takes item 4
  // again, this time Yes; then Esc.
  h.keys({'4', ui::kKeyEsc, ui::kKeyEnter, 'y', ui::kKeyEnter, ui::kKeyEsc}, 1000);
  const auto tickedBefore = h.engine->freeTicks.load();
  runDiskMenu(h.services);
  // Exactly one pause and one resume: the list reopening between choices must not let the tick
  // run.
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_TRUE(drawnWhenPaused);
  EXPECT_EQ(h.engine->freeTicks.load(), tickedBefore) << "no tick while the menu was open";
  // The item was chosen twice, but the first question was left with Esc, so just one format ran.
  EXPECT_EQ(formats, 1);
  EXPECT_TRUE(h.sawShown("ﾌﾛｯﾋﾟｰﾃﾞｨｽｸのﾌｫｰﾏｯﾄ・初期化"));
  const std::string items[] = {
      platform::sjis("データの保存") + "         \x06\x06>" +
          platform::sjis(" ﾌﾛｯﾋﾟｰ or ﾊｰﾄﾞﾃﾞｨｽｸ"),
      platform::sjis("データの読み込み") + "     <\x06\x06" +
          platform::sjis(" ﾌﾛｯﾋﾟｰ or ﾊｰﾄﾞﾃﾞｨｽｸ"),
      platform::sjis("選択データの読み込み") + " <\x06\x06" +
          platform::sjis(" ﾌﾛｯﾋﾟｰ or ﾊｰﾄﾞﾃﾞｨｽｸ"),
  };
  for (const auto& item : items)
    EXPECT_TRUE(h.sawShown(platform::cp932ToUtf8(item).value().c_str()));

  // The tick runs again afterwards.
  h.key(ui::kKeyEnter, 1000);
  h.screen.readCommandKey();
  EXPECT_GT(h.engine->freeTicks.load(), tickedBefore);
}

TEST(DiskMenuTest, TheFormatBeepsOnExitZeroAndShowsTheErrorBoxOtherwise) {
  struct Case {
    const char* what;
    const char* command;
    int exitCode;
    bool error;
  };
  const Case cases[] = {
      {"formatted", "mkfs.vfat -n DIMORIA /dev/x", 0, false},
      {"failed", "mkfs.vfat -n DIMORIA /dev/x", 1, true},
      {"cannot be started", "no-such-formatter", -1, true},
      {"none configured", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenHarness h;
    h.config.floppy.format = c.command;
    std::vector<std::string> ran;
    h.services.runCommand = [&](const std::string& command, bool waitForKey) {
      EXPECT_FALSE(waitForKey);
      ran.push_back(command);
      // The formatter gets a cleared screen.
      EXPECT_EQ(h.screen.textAt(1, 3, 80), std::string(80, ' '));
      return c.exitCode;
    };
    h.screen.paintDesktop();
    h.screen.gotoXY(3, 3);
    // Puts text on row 3, the row the runner later expects to be blank; without it an uncleared
    // screen could go unnoticed.
    h.screen.putString("before");
    const std::string before = screenText(h);
    const int bells = h.terminal.bells();
    // Just the error box waits for a key, so the success case queues none.
    if (c.error) h.key(ui::kKeyEnter, 5000);
    formatFloppy(h.services);
    // The first character of an empty command is the terminating zero, which gives 0 expected
    // runs; other commands give 1.
    EXPECT_EQ(ran.size(), *c.command ? 1u : 0u);
    if (!ran.empty()) {
      EXPECT_EQ(ran[0], c.command);
    }
    EXPECT_EQ(h.sawShown("フォーマットに失敗しました"), c.error);
    EXPECT_EQ(h.sawShown("ERROR!"), c.error);
    EXPECT_EQ(screenText(h), before);
    // Success and failure both beep, so this holds for every case and does not tell them apart.
    EXPECT_GT(h.terminal.bells(), bells);
  }
}

}  // namespace
}  // namespace dimoria::disk
