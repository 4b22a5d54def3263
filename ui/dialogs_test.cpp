/*
 * Drives pick lists, confirmations, message boxes and the input box with scripted keys, then
 * checks the returned choice and the cells on the screen. Keys are queued on the fixture's
 * terminal before the call, because a waiting dialog returns only once a key closes it. Lists
 * return a zero-based item index or -1, questions return 1 or 0. A key can be queued with a delay
 * in milliseconds, so that a callback on advancing time sees what shows only during the wait.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/pick_list.h"
#include "ui/ui_test_support.h"

namespace dimoria::ui {
namespace {

using testing::Fixture;
using testing::sj;

// owner is declared before p and drawn first, since the list takes its address and opens over it.
struct PickFixture : Fixture {
  Window owner = createWindow("owner", kFrameBlock, 1, 1, 60, 20, kWhite, kBlue);
  PickList p;
  explicit PickFixture(std::initializer_list<const char*> items) {
    drawWindow(screen, owner);
    createPickList(p, &owner, "pick", 10, 3);
    for (const char* i : items) addPickItem(p, i);
  }
};

// Hotkeys run from 1 to 9, then 0, then the letters, so the twelfth item gets 'B'. A lower-case
// 'b' has to find it too.
TEST(PickList, HotkeysOfTwelveItems) {
  PickFixture f({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
  const char expected[] = "1234567890AB";
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.p.hotkeys[i], expected[i]);
  f.term.pushKey('b');
  std::uint64_t t0 = f.term.nowMs();
  EXPECT_EQ(runPickList(f.screen, f.p, 0), 11);
  EXPECT_GE(f.term.nowMs() - t0, 300u);
  EXPECT_EQ(f.owner.isCurrent, 0);
}

TEST(PickList, KeysThatCloseOrChoose) {
  struct Case {
    std::vector<std::uint16_t> keys;
    int result;
  } cases[] = {
      {{fKey(1)}, -1}, {{kKeyEsc}, -1}, {{kKeyEnter}, 0}, {{kKeyDown, kKeyEnter}, 1},
      {{'3'}, 2},      {{'z'}, -1},
  };
  // '3' picks the third item without Enter. 'z' belongs to no item in a list of three and closes
  // the list with -1.
  for (const Case& c : cases) {
    PickFixture f({"one", "two", "three"});
    for (auto k : c.keys) f.term.pushKey(k);
    EXPECT_EQ(runPickList(f.screen, f.p, 0), c.result);
  }
}

TEST(PickList, SeparatorsAreSkipped) {
  {
    PickFixture f({"one", "-", "three"});
    // A separator uses up no hotkey: the entry after it gets '2', although its index is 2.
    EXPECT_EQ(f.p.hotkeys[1], 0);
    EXPECT_EQ(f.p.hotkeys[2], '2');
    f.term.pushKeys({kKeyDown, kKeyEnter});
    EXPECT_EQ(runPickList(f.screen, f.p, 0), 2);
  }
  {
    PickFixture f({"one", "-", "-", "four"});
    f.term.pushKeys({kKeyDown, kKeyEnter});
    // Two separators in a row: the cursor stops on the second, Enter picks it.
    EXPECT_EQ(runPickList(f.screen, f.p, 0), 2);
  }
  {
    PickFixture f({"one", "-", "three"});
    f.term.pushKeys({kKeyUp, kKeyEnter});
    EXPECT_EQ(runPickList(f.screen, f.p, 2), 0);
  }
}

TEST(PickList, AddingAndDrawing) {
  PickFixture f({});
  EXPECT_EQ(addPickItem(f.p, ""), -1);
  EXPECT_EQ(addPickItem(f.p, "first\tignored"), 0);
  EXPECT_STREQ(f.p.texts[0], "first");
  // Indexes 0 to 58 fill the list; a sixtieth item is refused.
  for (int i = 1; i < 59; ++i) EXPECT_EQ(addPickItem(f.p, "x"), i);
  EXPECT_EQ(addPickItem(f.p, "x"), -1);
  EXPECT_EQ(f.p.hotkeys[36], 0);  // no hotkey from the 37th on
  EXPECT_EQ(f.p.hotkeys[35], 'Z');
  EXPECT_EQ(f.p.window.bottom, 22);

  PickFixture g({"alpha", "-", "beta"});
  // Empty list: Enter beeps and the list stays open until Esc.
  g.term.pushKeys({kKeyEsc});
  EXPECT_EQ(runPickList(g.screen, g.p, 0), -1);
  const int x = g.p.window.left + 1;
  const int y = g.p.window.top + 1;
  EXPECT_EQ(g.screen.textAt(x, y, 9), "[1] alpha");
  EXPECT_EQ(g.screen.cell(x, y).attr & 15, kLightCyan);
  // The high four bits of an attribute are the background, the low four the foreground.
  EXPECT_EQ(g.screen.cell(x + 4, y).attr >> 4, 2);  // the cursor line
  EXPECT_EQ(g.screen.textAt(x, y + 1, 2), sj("─"));

  PickFixture e({});
  e.term.pushKeys({kKeyEnter, kKeyEsc});
  EXPECT_EQ(runPickList(e.screen, e.p, 0), -1);
  // Three bells make one error beep, so Enter on the empty list beeped once.
  EXPECT_EQ(e.term.bells(), 3);
}

TEST(Confirm, YesNoAnswers) {
  struct Case {
    std::vector<std::uint16_t> keys;
    int answer;
  } cases[] = {
      {{kKeyEnter}, 0},           {{'y', kKeyEnter}, 1}, {{kKeyLeft, kKeyEnter}, 1},
      {{'Y', 'n', kKeyEnter}, 0}, {{'y', kKeyEsc}, 0},   {{'y', 'q', kKeyEnter}, 1},
  };
  // The table also shows that Esc overrides a chosen yes and that an unrelated key such as 'q'
  // leaves the answer as it was.
  for (const Case& c : cases) {
    Fixture f;
    Window w = createWindow("", kFrameBlock, 1, 1, 60, 6, kWhite, kBlue);
    for (auto k : c.keys) f.term.pushKey(k);
    EXPECT_EQ(confirmStart(f.screen, w), c.answer);
    // The message line is cleared afterwards.
    EXPECT_EQ(f.screen.textAt(3, 5, 10), std::string(10, ' '));
  }
  Fixture f;
  Window w = createWindow("", kFrameBlock, 1, 1, 60, 6, kWhite, kBlue);
  f.term.pushKey(kKeyEsc, 0);
  bool sawAnswer = false;
  f.term.onTimeAdvance = [&](std::uint64_t) {
    if (f.term.textAt(3, 5, 14) == "yes:Enter /no:") sawAnswer = true;
  };
  // Esc ends the first call at once. Enter arrives 500 ms later, so the second call has to wait
  // and the callback can catch its line.
  f.term.pushKey(kKeyEnter, 500);
  f.term.keysLeft();
  EXPECT_EQ(confirmEnter(f.screen, w, ""), 0);
  EXPECT_EQ(confirmEnter(f.screen, w, ""), 1);
  EXPECT_TRUE(sawAnswer);
}

TEST(MessageBox, PlacementAndModes) {
  Fixture f;
  f.screen.paintDesktop();
  f.screen.refreshScreen();
  const platform::Cells before = f.term.shown();
  f.term.pushKey('x');
  EXPECT_EQ(messageBox(f.screen, "Title", "some notice", 0), 1);
  EXPECT_EQ(f.term.shown(), before);  // mode 0 gives the screen back
  f.term.pushKeys({'y', kKeyEnter});
  EXPECT_EQ(messageBox(f.screen, "question", "ok?", 1), 1);
  EXPECT_EQ(f.term.shown(), before);
  EXPECT_EQ(f.screen.scheme.messageColour, 15);
  // Mode 2 stays: width 22 at left 29 (odd), rows 10-14.
  EXPECT_EQ(messageBox(f.screen, "", "left on screen", 2), 1);
  // Mode 2 took no key. The assertions below read the terminal, so the screen is sent there first.
  f.screen.refreshScreen();
  EXPECT_EQ(f.term.textAt(31, 11, 14), "left on screen");
  EXPECT_EQ(f.term.cellAt(29, 10).attr >> 4, 15);
  EXPECT_EQ(f.term.cellAt(52, 11).ch, 0x14);  // 22 + 1: left + width is made even
  EXPECT_EQ(f.screen.frontWindow, nullptr);
}

TEST(InputBox, FieldFollowsThePrompt) {
  Fixture f;
  f.term.pushText("12");
  f.term.pushKey(kKeyEnter);
  std::string buffer;
  EXPECT_TRUE(inputBox(f.screen, "Heading", "No.=", buffer, FieldKind::Decimal, 3, 0, 200));
  EXPECT_EQ(buffer, "12");
  // Box width max(7 + 2, 4 + 3 + 3) = 10 -> 22 at left 29; prompt at (2, 3).
  EXPECT_EQ(f.screen.textAt(31, 13, 4), "No.=");
  EXPECT_EQ(f.screen.textAt(35, 13, 3), " 12");
}

}  // namespace
}  // namespace dimoria::ui
