/*
 * Checks the screen loop against a scripted terminal: the order of the hooks, how often it wakes,
 * who handles Alt+F10, and the two-callback form. Recording logs its hooks so that whole runs can
 * be compared.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/ui_test_support.h"

namespace dimoria::ui {
namespace {

using testing::Fixture;

// Notes every hook as it is called; Esc leaves, 'q' asks to finish.
struct Recording : Screen {
  std::vector<std::string> calls;
  Keys mode = Keys::Commands;
  bool finish = false;
  int passes = 0;
  void open() override { calls.push_back("open"); }
  bool key(std::uint16_t k) override {
    calls.push_back("key " + std::to_string(k));
    // Still returns true for 'q', so that run can end only through finished().
    if (k == 'q') finish = true;
    return k != kKeyEsc;
  }
  void draw() override { calls.push_back("draw"); }
  void close() override { calls.push_back("close"); }
  void pass() override {
    ++passes;
    calls.push_back("pass");
  }
  bool finished() const override { return finish; }
  Keys keys() const override { return mode; }
};

TEST(RunScreen, HooksRunInOrderAndTheScreenLeavesByKeyOrByItself) {
  struct Case {
    std::uint16_t last;
    std::vector<std::string> calls;
  } cases[] = {
      {kKeyEsc, {"open", "pass", "draw", "key 97", "pass", "draw", "key 283", "close"}},
      {'q', {"open", "pass", "draw", "key 97", "pass", "draw", "key 113", "close"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    Recording r;
    f.term.pushKey('a');
    f.term.pushKey(c.last);
    runScreen(f.screen, r);
    // Both logs go from the last key straight to close, with no pass or draw between.
    EXPECT_EQ(r.calls, c.calls) << c.last;
    EXPECT_EQ(f.term.keysLeft(), 0u);
  }
}

TEST(RunScreen, WaitsForAKeyWithoutSpinning) {
  Fixture f;
  Recording r;
  // The key arrives only after 2000 ms, so the loop has to time out repeatedly before it.
  f.term.pushKey(kKeyEsc, 2000);
  runScreen(f.screen, r);
  // Two seconds without a key: a pass at most every wait of 160 ms.
  EXPECT_GE(r.passes, 2);
  // The bound is 2000 / 160 + 2 = 14 passes; a busy loop would far exceed it.
  EXPECT_LE(r.passes, 2000 / 160 + 2);
}

TEST(RunScreen, AltF10HoldsTheOutputOnlyForScreensThatTakeCommands) {
  for (Screen::Keys mode : {Screen::Keys::Commands, Screen::Keys::Raw}) {
    Fixture f;
    Recording r;
    r.mode = mode;
    f.term.pushKey(kKeyAltF10);
    f.term.pushKey(kKeyEsc);
    runScreen(f.screen, r);
    // One Alt+F10 turns the hold on in command mode, through readCommandKey; raw mode uses
    // readKey, which leaves it alone.
    EXPECT_EQ(f.screen.hold, mode == Screen::Keys::Commands);
    // The key reaches the screen either way.
    EXPECT_EQ(r.calls[3], "key " + std::to_string(kKeyAltF10));
  }
}

TEST(RunKeys, DrawsBeforeEachWaitAndEndsOnFalse) {
  Fixture f;
  int draws = 0;
  std::vector<std::uint16_t> seen;
  f.term.pushKeys({'1', '2', kKeyEnter});
  runKeys(
      f.screen, [&] { ++draws; },
      [&](std::uint16_t k) {
        seen.push_back(k);
        return k != kKeyEnter;
      });
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{'1', '2', kKeyEnter}));
  // One draw before each of the three keys, and none after Enter has ended the loop.
  EXPECT_EQ(draws, 3);
}

}  // namespace
}  // namespace dimoria::ui
