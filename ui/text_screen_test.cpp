#include "ui/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "ui/keys.h"
#include "ui/ui_test_support.h"
#include "ui/window.h"

namespace dimoria::ui {
namespace {

using testing::Fixture;
using testing::sj;

TEST(ByteTypeAt, Cases) {
  const std::string kanaA =
      "\xB1"
      "A";
  const std::string kanjiA = sj("日") + "A";
  EXPECT_EQ(byteTypeAt(kanaA, 0), 0);
  EXPECT_EQ(byteTypeAt(kanaA, 1), 0);
  EXPECT_EQ(byteTypeAt(kanjiA, 0), 1);
  EXPECT_EQ(byteTypeAt(kanjiA, 1), 2);
  EXPECT_EQ(byteTypeAt(kanjiA, 2), 0);
  EXPECT_EQ(byteTypeAt("", 0), 0);
  // A lead byte followed by a byte that cannot trail: both single.
  EXPECT_EQ(byteTypeAt("\x93\x20", 1), 0);
  // Past the end: the state after the last byte.
  EXPECT_EQ(byteTypeAt("\x93", 5), 1);
}

TEST(TextScreen, OutputStaysInsideTheTextWindowAndWraps) {
  Fixture f;
  f.screen.setTextWindow(10, 5, 14, 6);
  f.screen.setForeground(kYellow);
  f.screen.setBackground(kBlue);
  f.screen.putString("abcdefghijklmnop");
  f.screen.refreshScreen();
  EXPECT_EQ(f.shown(10, 5, 5), "abcde");
  EXPECT_EQ(f.shown(10, 6, 5), "fghij");
  EXPECT_EQ(f.shown(9, 5, 1), " ");
  EXPECT_EQ(f.term.cellAt(9, 5).attr, 0x07);
  EXPECT_EQ(f.term.cellAt(10, 7).attr, 0x07);
  EXPECT_EQ(f.term.cellAt(10, 5).attr, 0x1E);
  f.screen.gotoXY(2, 2);
  f.screen.print("%3d|%-3s|%*s", 7, "x", 2, "y");
  EXPECT_EQ(f.screen.textAt(11, 6, 4), "  7|");
}

TEST(TextScreen, DirectWritesSaveRestoreAndDesktop) {
  Fixture f;
  f.screen.paintDesktop();
  f.screen.refreshScreen();
  EXPECT_EQ(f.shown(1, 1, 4), "\xF0\x60\xF0\x60");
  EXPECT_EQ(f.term.cellAt(80, 22).ch, 0x60);
  EXPECT_EQ(f.term.cellAt(5, 23).ch, 0x14);
  EXPECT_EQ(f.term.cellAt(5, 23).attr, 0x10);
  f.screen.saveScreen();
  f.screen.fillRect(2, 2, 4, 3, kRed);
  EXPECT_EQ(f.screen.cell(3, 3).attr, 0x40);
  f.screen.setCellColour(2, 2, kWhite, kGreen);
  EXPECT_EQ(f.screen.cell(2, 2).attr, 0x2F);
  f.screen.restoreScreen();
  EXPECT_EQ(f.shown(1, 2, 4), "\xF0\x60\xF0\x60");
  EXPECT_EQ(f.term.cellAt(3, 3).attr, 0x10);
}

TEST(TextScreen, PrintingHelpers) {
  Fixture f;
  f.screen.resetTextWindow();
  f.screen.setForeground(kWhite);
  f.screen.setBackground(kBlack);
  f.screen.gotoXY(1, 1);
  f.screen.putUnderscored("a b");
  EXPECT_EQ(f.screen.textAt(1, 1, 3), "a_b");
  EXPECT_EQ(f.screen.cell(2, 1).attr, 0x01);
  EXPECT_EQ(f.screen.cell(3, 1).attr, 0x0F);
  f.screen.gotoXY(1, 2);
  f.screen.putFullWidth("A1 \xB1");
  EXPECT_EQ(f.screen.textAt(1, 2, 8), sj("Ａ１　ア"));
  f.screen.gotoXY(1, 3);
  f.screen.putSpaces(257);  // modulo 256: one blank
  EXPECT_EQ(f.screen.whereX(), 2);
  f.screen.gotoXY(1, 1);
  f.screen.paintBackground(2, kGreen);
  EXPECT_EQ(f.screen.cell(1, 1).attr, 0x2F);
  EXPECT_EQ(f.screen.cell(2, 1).attr, 0x21);  // foreground kept
  EXPECT_EQ(f.screen.whereX(), 3);
}

TEST(TextScreen, StylesAndStatusIndicator) {
  struct {
    int style;
    std::uint8_t attr;
  } cases[] = {{0, 0x71}, {1, 0x9E}, {2, 0x9E}, {3, 0xF1}, {7, 0x42}};
  for (auto c : cases) {
    Fixture f;
    f.screen.setAttribute(0x42);
    f.screen.setTextStyle(c.style);
    EXPECT_EQ(f.screen.attribute(), c.attr) << c.style;
  }
  Fixture f;
  f.screen.drawStatusIndicator();
  EXPECT_EQ(f.screen.textAt(77, 24, 3), "OK ");
  EXPECT_EQ(f.screen.cell(77, 24).attr, 0x12);
  f.screen.hold = true;
  f.screen.drawStatusIndicator();
  EXPECT_EQ(f.screen.textAt(77, 24, 3), "HLD");
  EXPECT_EQ(f.screen.cell(77, 24).attr, 0x4E);
}

// The status cell follows a fault of the output while a screen waits for
// keys, and comes back to the hold once frames go out again.
TEST(TextScreen, TheStatusCellShowsAnOutputThatReachesNobody) {
  Fixture f;
  bool failing = false;
  bool held = false;
  f.screen.hooks.outputFault = [&] { return failing; };
  f.screen.hooks.holdState = [&] { return held; };
  f.screen.drawStatusIndicator();
  EXPECT_EQ(f.screen.textAt(77, 24, 3), "OK ");
  failing = true;
  f.screen.keyWaiting();
  EXPECT_EQ(f.shown(77, 24, 3), "DMX");
  EXPECT_EQ(f.fg(77, 24), kWhite);
  EXPECT_EQ(f.bg(77, 24), kRed);
  held = true;
  failing = false;
  f.screen.keyWaiting();
  EXPECT_EQ(f.shown(77, 24, 3), "HLD");
  // Without a status cell on row 24, row 24 is left alone.
  f.screen.putCell(77, 24, 'x', kWhite, kBlack);
  failing = true;
  f.screen.keyWaiting();
  EXPECT_EQ(f.screen.textAt(77, 24, 1), "x");
}

TEST(TextScreen, ARestoredScreenShowsTheHoldAsItIsNow) {
  Fixture f;
  bool held = false;
  f.screen.hooks.holdState = [&] { return held; };
  f.screen.drawStatusIndicator();
  f.screen.saveScreen();
  held = true;  // changed elsewhere while the copy was saved
  f.screen.restoreScreen();
  EXPECT_EQ(f.shown(77, 24, 3), "HLD");
  EXPECT_EQ(f.fg(79, 24), kYellow);
  EXPECT_EQ(f.bg(79, 24), kRed);
  // A saved screen without a status cell (the title, a fatal screen) keeps
  // row 24 as it was.
  f.screen.putCell(77, 24, 'x', kWhite, kBlack);
  f.screen.saveScreen();
  f.screen.restoreScreen();
  EXPECT_EQ(f.shown(77, 24, 3), "xLD");
}

TEST(TextScreen, ReadKeyDiscardsKeysWithoutCommandAndBeepsOnUntypableText) {
  Fixture f;
  f.term.pushKey(0x0F00);  // Shift+Tab
  f.term.pushKey(0x8500);  // F11
  f.term.pushKey(0x48E0, 0, platform::kModShift);
  EXPECT_EQ(f.screen.readKey(), kKeyUp);
  EXPECT_EQ(f.screen.shiftState(), 1);
  EXPECT_EQ(f.term.bells(), 0);
  // Text with no code page 932 form: beepError, dropped.
  f.term.pushEvent({0, 0, true});
  f.term.pushKey('x');
  const auto t0 = f.term.nowMs();
  EXPECT_EQ(f.screen.readKey(), 'x');
  EXPECT_EQ(f.term.bells(), 3);
  EXPECT_EQ(f.term.nowMs() - t0, 540u);
}

TEST(TextScreen, ShiftStateFromModifiers) {
  struct {
    std::uint8_t mods;
    int state;
  } cases[] = {{0, 0},
               {platform::kModShift, 1},
               {platform::kModCtrl, 3},
               {platform::kModAlt, 2},
               {platform::kModShift | platform::kModCtrl, -1}};
  for (auto c : cases) {
    Fixture f;
    f.term.pushKey('a', 0, c.mods);
    f.screen.readKey();
    EXPECT_EQ(f.screen.shiftState(), c.state);
  }
}

TEST(TextScreen, AltF10TogglesTheHoldThroughTheHookAndReselectsTheWindow) {
  Fixture f;
  int calls = 0;
  bool held = false;
  f.screen.hooks.toggleHold = [&] {
    ++calls;
    held = !held;
    return held;
  };
  Window w = createWindow("w", kFrameBlock, 10, 5, 30, 10, kWhite, kBlue);
  drawWindow(f.screen, w);
  f.term.pushKeys({kKeyAltF10, kKeyAltF10});
  EXPECT_EQ(f.screen.readCommandKey(), kKeyAltF10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.screen.textAt(77, 24, 3), "HLD");
  EXPECT_EQ(f.screen.textLeft(), 11);  // the window's inner area again
  EXPECT_GT(f.term.bells(), 0);
  EXPECT_EQ(f.screen.readCommandKey(), kKeyAltF10);
  EXPECT_EQ(f.screen.textAt(77, 24, 3), "OK ");
  // readKey has no hotkey.
  f.term.pushKey(kKeyAltF10);
  EXPECT_EQ(f.screen.readKey(), kKeyAltF10);
  EXPECT_EQ(calls, 2);
}

TEST(TextScreen, BeepsTakeTheirTimeOnlyWithTheBuzzerOn) {
  Fixture f;
  auto t0 = f.term.nowMs();
  f.screen.beepError();
  EXPECT_EQ(f.term.nowMs() - t0, 540u);
  f.screen.buzzerOn = false;
  t0 = f.term.nowMs();
  int bells = f.term.bells();
  f.screen.beepError();
  f.screen.beepOk();
  EXPECT_EQ(f.term.nowMs(), t0);
  EXPECT_EQ(f.term.bells(), bells);
}

TEST(TextScreen, BlinkPhaseFollowsTheTickCount) {
  Fixture f;
  EXPECT_TRUE(f.screen.blinkPhaseOn());  // tick 0
  f.term.sleepMs(160);                   // tick 8
  EXPECT_FALSE(f.screen.blinkPhaseOn());
  f.term.sleepMs(160);  // tick 16
  EXPECT_TRUE(f.screen.blinkPhaseOn());
}

TEST(TextScreen, AnIdleKeyWaitWakesOnlyAtBlinkTurnsOrAWakeUp) {
  Fixture f;
  f.term.idleLimitMs = 10'000;
  // A screen loop without keys whose draw blinks: each wait lasts to the
  // next blink turn.
  std::vector<std::uint64_t> ends;
  while (f.term.nowMs() < 1000) {
    f.screen.blinkPhaseOn();
    EXPECT_FALSE(f.screen.keyWaiting());
    ends.push_back(f.term.nowMs());
  }
  ASSERT_EQ(ends.size(), 7u);  // not one wake-up every few milliseconds
  for (std::size_t i = 0; i < ends.size(); ++i) EXPECT_EQ(ends[i], 160 * (i + 1)) << i;
  // A wake-up from the tick (here the one at 1180 ms) ends the wait at that
  // tick; a key ends it when it arrives.
  f.term.onTimeAdvance = [&](std::uint64_t now) {
    if (now == 1180) f.term.wake();
  };
  EXPECT_FALSE(f.screen.keyWaiting());
  EXPECT_EQ(f.term.nowMs(), 1180u);
  f.term.pushKey('a', 30);
  EXPECT_TRUE(f.screen.keyWaiting());
  EXPECT_EQ(f.term.nowMs(), 1210u);
  EXPECT_EQ(f.screen.readKey(), 'a');
}

TEST(TextScreen, WithTheWallClocksSecondKnownAnIdleWaitEndsJustAfterEachTurn) {
  Fixture f;
  f.term.idleLimitMs = 10'000;
  // The wall clock's seconds turn 663 ms into the run, then every second.
  f.screen.hooks.wallMsIntoSecond = [&] { return static_cast<int>((f.term.nowMs() + 337) % 1000); };
  std::vector<std::uint64_t> ends;
  while (f.term.nowMs() < 3000) {
    EXPECT_FALSE(f.screen.keyWaiting());
    ends.push_back(f.term.nowMs());
  }
  EXPECT_LE(ends.size(), 7u) << "two waits a second, not one every 160 ms";
  std::uint64_t last = 0;
  for (const std::uint64_t end : ends) {
    EXPECT_LE(end - last, 500u);
    last = end;
  }
  for (const std::uint64_t turn : {663u, 1663u, 2663u}) {
    const bool redrawn = std::any_of(ends.begin(), ends.end(), [turn](std::uint64_t end) {
      return end >= turn + 15 && end < turn + 40;  // the sim's waits end on 20 ms steps
    });
    EXPECT_TRUE(redrawn) << "no wait ended just after the turn at " << turn;
  }
  // Something blinks again: the waits follow its turns.
  for (int i = 0; i < 3; ++i) {
    f.screen.blinkPhaseOn();
    const std::uint64_t from = f.term.nowMs();
    EXPECT_FALSE(f.screen.keyWaiting());
    EXPECT_LE(f.term.nowMs() - from, 160u);
  }
}

// While the tick wakes the screen (here every 40 ms, as during a fade) a
// wait ends at a blink turn only if the screen drew a blink within the
// last second.
TEST(TextScreen, WaitsEndAtBlinkTurnsOnlyWhileSomethingBlinks) {
  Fixture f;
  f.term.idleLimitMs = 10'000;
  f.term.onTimeAdvance = [&](std::uint64_t now) {
    if (now % 40 == 20) f.term.wake();
  };
  auto turnsUntil = [&](std::uint64_t end, bool blinking) {
    int turns = 0;
    while (f.term.nowMs() < end) {
      if (blinking) f.screen.blinkPhaseOn();
      EXPECT_FALSE(f.screen.keyWaiting());
      if (f.term.nowMs() % 160 == 0) ++turns;
    }
    return turns;
  };
  EXPECT_EQ(turnsUntil(1000, false), 0);
  EXPECT_EQ(turnsUntil(2600, true), 10);  // 1120, 1280, ... 2560
  EXPECT_EQ(turnsUntil(3600, false), 6);  // the second after the last blink
  EXPECT_EQ(turnsUntil(5000, false), 0);
}

TEST(TextScreen, BigTextAdvance) {
  Fixture f;
  f.screen.resetTextWindow();
  f.screen.gotoXY(1, 1);
  f.screen.drawBigText("I", 15, 8);
  EXPECT_EQ(f.screen.whereX(), 15);
  f.screen.drawBigText("l", 15, 8);
  EXPECT_EQ(f.screen.whereX(), 22);
  f.screen.drawBigText("Ax", 15, 8);
  EXPECT_EQ(f.screen.whereX(), 46);
}

TEST(TextScreen, BigTextDrawsTheFontPattern) {
  Fixture f;
  platform::ScreenFont font;
  // Row 1: pixels 0 and 6 set; row 2: pixel 1 set.
  font.glyphs['a'][1] = 0x82;
  font.glyphs['a'][2] = 0x40;
  font.glyphs['A'][1] = 0x80;
  f.screen.font = font;
  f.screen.resetTextWindow();
  f.screen.gotoXY(10, 2);
  f.screen.drawBigText("a", kWhite, kDarkGrey);
  EXPECT_EQ(f.screen.cell(10, 2).attr >> 4, kWhite);
  EXPECT_EQ(f.screen.cell(11, 2).attr >> 4, kDarkGrey);  // after a set pixel
  EXPECT_EQ(f.screen.cell(16, 2).attr >> 4, kWhite);
  EXPECT_EQ(f.screen.cell(17, 2).attr >> 4, kDarkGrey);  // pixel 6 set: shadow at 7
  EXPECT_EQ(f.screen.cell(11, 3).attr >> 4, kWhite);
  EXPECT_EQ(f.screen.cell(12, 3).attr >> 4, kDarkGrey);
  EXPECT_EQ(f.screen.cell(10, 1).attr, 0x07);  // pattern row 0 is not drawn
  f.screen.gotoXY(30, 2);
  f.screen.drawBigText("A", kWhite, kDarkGrey);  // capitals are two cells a pixel
  EXPECT_EQ(f.screen.cell(30, 2).attr >> 4, kWhite);
  EXPECT_EQ(f.screen.cell(31, 2).attr >> 4, kWhite);
  EXPECT_EQ(f.screen.cell(32, 2).attr >> 4, kDarkGrey);
}

TEST(TextScreen, FatalErrorShowsTheMessageAndEndsWithCode1) {
  struct {
    bool interactive;
    std::size_t keysLeftAfter;
  } cases[] = {{true, 0}, {false, 1}};
  for (auto c : cases) {
    Fixture f;
    f.term.setInteractive(c.interactive);
    f.term.pushKey('q');
    try {
      f.screen.fatalError(sj("ファイルがありません"));
      FAIL() << "returned";
    } catch (const platform::SimExit& e) {
      EXPECT_EQ(e.code, 1);
      EXPECT_EQ(e.message, sj("致命的エラー:ファイルがありません"));
    }
    const std::string head = sj("致命的エラー:");
    EXPECT_EQ(f.shown(1, 1, static_cast<int>(head.size())), head);
    const std::string prompt = sj("  何かキーを押してください");
    EXPECT_EQ(f.shown(1, 2, static_cast<int>(prompt.size())), prompt);
    EXPECT_EQ(f.term.cellAt(1, 1).attr, 0x0F);
    EXPECT_EQ(f.term.keysLeft(), c.keysLeftAfter);
  }
}

}  // namespace
}  // namespace dimoria::ui
