/*
 * Runs the field editors on scripted keys and checks the return value, the buffer and the drawn
 * cells. The fixture's window starts at screen cell (1, 1), so a field at (2, 1) inside it appears
 * at (3, 2) on the screen. The table tests build a new fixture for each case, which keeps keys and
 * bell counts from leaking into the next one. Blinking and tapping depend on time, so those tests
 * queue keys with delays and hook into the terminal's advancing clock.
 */
#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ui/keys.h"
#include "ui/ui_test_support.h"

namespace dimoria::ui {
namespace {

using testing::Fixture;
using testing::sj;

// The window is drawn before the editor runs, since the editor draws only the field and the lines
// around it.
struct FieldFixture : Fixture {
  Window w = createWindow("", kFrameBlock, 1, 1, 60, 8, kWhite, kBlue);
  FieldFixture() { drawWindow(screen, w); }
  void type(std::string_view bytes) { term.pushText(bytes); }
};

// The cases centre on where the insertion point starts. In a full field it is on the last
// character, so 'x' turns "ABCDE" into "ABCDx". It is then past the end, which is why 'y' is
// refused and why BS takes the 'x' away again. The bytes 0x93 and 0xFA are one double-byte
// character.
TEST(EditField, TextCases) {
  struct Case {
    const char* name;
    std::string start;
    int width;
    std::vector<std::uint16_t> keys;
    std::string result;
    bool valid;
  } cases[] = {
      {"full field: typing replaces the last character",
       "ABCDE",
       5,
       {'x', kKeyEnter},
       "ABCDx",
       true},
      {"full field: BS removes the last character",
       "ABCDE",
       5,
       {kKeyBackspace, kKeyEnter},
       "ABCD",
       true},
      {"replace, then BS", "ABCDE", 5, {'x', kKeyBackspace, kKeyEnter}, "ABCD", true},
      {"beyond the width is refused", "ABCDE", 5, {'x', 'y', kKeyEnter}, "ABCDx", true},
      {"BS with one character empties", "A", 5, {kKeyBackspace, kKeyEnter}, "", false},
      {"BS in a two-wide full field empties", "AB", 2, {kKeyBackspace, kKeyEnter}, "", false},
      {"BS after a double-byte character",
       "A" + sj("日"),
       5,
       {kKeyBackspace, kKeyEnter},
       "A",
       true},
      {"BS after a lone double-byte character", sj("日"), 5, {kKeyBackspace, kKeyEnter}, "", false},
      {"full field ending in a double-byte character: replaced whole",
       "ABC" + sj("日"),
       5,
       {'x', kKeyEnter},
       "ABCx",
       true},
      {"full field ending in a double-byte character: BS",
       "ABC" + sj("日"),
       5,
       {kKeyBackspace, kKeyEnter},
       "ABC",
       true},
      {"a double-byte character with one cell left is refused whole",
       "ABCD",
       5,
       {0x93, 0xFA, kKeyEnter},
       "ABCD",
       true},
      {"trailing blanks are trimmed", "AB   ", 5, {'C', kKeyEnter}, "ABC", true},
      {"Delete empties", "ABC", 5, {kKeyDelete, 'Z', kKeyEnter}, "Z", true},
      {"Esc empties", "ABC", 5, {'D', kKeyEsc}, "", false},
      {"control keys are refused", "A", 5, {kKeyTab, kKeyUp, 0x01, kKeyEnter}, "A", true},
  };
  for (const Case& c : cases) {
    FieldFixture f;
    for (auto k : c.keys) f.term.pushKey(k);
    std::string buffer = c.start;
    // The limits 0, 0 do not matter for a text field; any text that is not empty is valid.
    EXPECT_EQ(editField(f.screen, f.w, buffer, 2, 1, FieldKind::Text, c.width, 0, 0), c.valid)
        << c.name;
    EXPECT_EQ(buffer, c.result) << c.name;
  }
}

// Limits and values of the Tenths cases are in tenths: "100" is 1000 and exceeds 999, and "1.25"
// loses its second decimal and gives 12. The eleven nines fit the field but not 32 bits, so they
// have no value at all.
TEST(EditField, NumericCases) {
  struct Case {
    FieldKind kind;
    const char* typed;
    int min, max;
    bool valid;
    std::optional<std::int32_t> value;
  } cases[] = {
      {FieldKind::Decimal, "42", 0, 99, true, 42},
      {FieldKind::Decimal, "150", 0, 99, false, 150},
      {FieldKind::Decimal, "4a2", 0, 99, true, 42},  // 'a' refused
      {FieldKind::Decimal, "99999999999", 0, 2147483647, false, std::nullopt},
      {FieldKind::Tenths, "1.25", 0, 999, true, 12},
      {FieldKind::Tenths, ".", 0, 999, true, 0},
      {FieldKind::Tenths, "12.3", 0, 999, true, 123},
      {FieldKind::Tenths, "2.3", 0, 999, true, 23},
      {FieldKind::Tenths, "100", 0, 999, false, 1000},
  };
  for (const Case& c : cases) {
    FieldFixture f;
    f.type(c.typed);
    f.term.pushKey(kKeyEnter);
    std::string buffer;
    // Eleven cells hold the longest typed text, so no case is cut short by the width.
    const int width = 11;
    EXPECT_EQ(editField(f.screen, f.w, buffer, 2, 1, c.kind, width, c.min, c.max), c.valid)
        << c.typed;
    // The buffer is parsed again even after a failure, because a rejected entry stays in it: "150"
    // fails against 99 and still reads as 150.
    auto v = c.kind == FieldKind::Decimal ? decimalValue(buffer) : scaledValue(buffer, 1);
    EXPECT_EQ(v, c.value) << c.typed;
  }
}

TEST(EditField, ADecimalTextEndsAtAFullStop) {
  // A caller may start a decimal field with ".": it reads as 0.
  EXPECT_EQ(decimalValue("."), 0);
  EXPECT_EQ(decimalValue("12."), 12);
  // A letter makes the whole text invalid, unlike a full stop, which only ends it.
  EXPECT_EQ(decimalValue("1a"), std::nullopt);
  EXPECT_EQ(decimalValue(""), std::nullopt);
}

TEST(EditField, OutOfRangeShowsTheErrorLine) {
  FieldFixture f;
  f.type("150");
  f.term.pushKey(kKeyEnter);
  std::string buffer;
  EXPECT_FALSE(editField(f.screen, f.w, buffer, 2, 1, FieldKind::Decimal, 3, 0, 99));
  EXPECT_EQ(buffer, "150");
  const std::string err = sj("ｴﾗｰ:範囲外です");
  // The error starts at window column 60 - 1 - 25 = 34, screen column 35, on the last row inside
  // the frame.
  EXPECT_EQ(f.shown(f.w.right - f.w.left - 25 + 1, 7, static_cast<int>(err.size())), err);
  // Redrawn right-aligned in yellow on the body colour; the menu bar is empty.
  EXPECT_EQ(f.screen.textAt(3, 2, 3), "150");
  // 0x1E is yellow, 14, on the blue body, 1.
  EXPECT_EQ(f.screen.cell(3, 2).attr, 0x1E);
  EXPECT_EQ(f.screen.textAt(3, 24, 6), "      ");
}

TEST(EditField, F1InANumericFieldAndAltF10AreHandledAsTheFieldRules) {
  FieldFixture f;
  int toggles = 0;
  // The hook counts its calls, so the test can tell that Alt+F10 did not reach it while a field
  // was open.
  f.screen.hooks.toggleHold = [&] { return ++toggles % 2 == 1; };
  f.term.pushKey(fKey(1));
  f.term.pushKey('7');
  f.term.pushKey(kKeyEnter);
  std::string buffer;
  EXPECT_TRUE(editField(f.screen, f.w, buffer, 2, 1, FieldKind::Decimal, 3, 0, 999));
  EXPECT_EQ(buffer, "7");
  EXPECT_EQ(f.term.bells(), 0);  // F1 does nothing, not even a beep

  f.term.pushKey(kKeyAltF10);
  f.term.pushKey(kKeyEnter);
  buffer = "5";
  const auto t0 = f.term.nowMs();
  EXPECT_TRUE(editField(f.screen, f.w, buffer, 2, 1, FieldKind::Text, 3, 0, 0));
  EXPECT_EQ(toggles, 0);
  EXPECT_FALSE(f.screen.hold);
  // The first edit rang no bell, so these three belong to the one refused Alt+F10. An error beep
  // also takes terminal time, at least 540 ms here.
  EXPECT_EQ(f.term.bells(), 3);  // beepError
  EXPECT_GE(f.term.nowMs() - t0, 540u);
}

TEST(EditField, TextFieldDrawsCursorAndMenuBar) {
  FieldFixture f;
  // Enter comes after a second, which gives the field time to go through the blink phase that
  // shows the cursor.
  f.term.pushKey(kKeyEnter, 1000);
  std::string buffer = "AB";
  // Watch the screen while the field waits.
  bool sawMenu = false;
  bool sawCursor = false;
  f.term.onTimeAdvance = [&](std::uint64_t) {
    if (f.term.textAt(3, 24, 6) == sj("日本語")) sawMenu = true;
    // The text starts at screen column 3 and p = 2 puts the cursor two cells further, at column 5.
    if (f.term.cellAt(5, 2).attr == 0xE0) sawCursor = true;  // black on yellow at p = 2
  };
  EXPECT_TRUE(editField(f.screen, f.w, buffer, 2, 1, FieldKind::Text, 5, 0, 0));
  EXPECT_TRUE(sawMenu);
  EXPECT_TRUE(sawCursor);
}

TEST(EditTimePart, StoresOnlyValidParts) {
  struct {
    int part;
    const char* typed;
    bool valid;
  } cases[] = {{0, "23", true},  {0, "24", false}, {1, "45", true},
               {2, "60", false}, {3, "9", true},   {4, "29", true}};
  for (auto c : cases) {
    FieldFixture f;
    // The starting parts 10, 20, 30, 4 and 5 all differ from the typed values, so a part stored by
    // mistake would show.
    platform::ClockReading t{2024, 1, 1, 1, 10, 20, 30, 4, 5};
    f.type(c.typed);
    f.term.pushKey(kKeyEnter);
    std::string buffer;
    EXPECT_EQ(editTimePart(f.screen, f.w, buffer, 2, 1, c.part, t), c.valid) << c.part << c.typed;
    // Both arrays are indexed by part number, so a rejected entry is compared with the old value
    // of the same part.
    const int stored[] = {t.hour, t.minute, t.second, t.tenth, t.frame};
    const int before[] = {10, 20, 30, 4, 5};
    EXPECT_EQ(stored[c.part], c.valid ? std::atoi(c.typed) : before[c.part]);
  }
}

TEST(DrawTimeParts, LayoutAndMark) {
  Fixture f;
  f.screen.resetTextWindow();
  f.screen.setAttribute(0x1F);
  platform::ClockReading t{2024, 1, 1, 1, 9, 5, 7, 3, 12};
  f.screen.gotoXY(10, 2);
  drawTimeParts(f.screen, t, false, 3);
  EXPECT_EQ(f.screen.textAt(10, 2, 10), "09:05:07:3");
  // The time starts at column 10, so its fourth group is at 10 + 9 = 19. Marking changes only the
  // background, 0x1F to 0x2F, and the colon at 18 keeps its colour.
  EXPECT_EQ(f.screen.cell(19, 2).attr, 0x2F);
  EXPECT_EQ(f.screen.cell(18, 2).attr, 0x1F);
  f.screen.gotoXY(10, 3);
  drawTimeParts(f.screen, t, true, 1);
  EXPECT_EQ(f.screen.textAt(10, 3, 11), "09:05:07:12");
  // With part 1 the mark covers columns 13 and 14, both digits of the minute, and stops before the
  // colon at 15.
  EXPECT_EQ(f.screen.cell(13, 3).attr, 0x2F);
  EXPECT_EQ(f.screen.cell(14, 3).attr, 0x2F);
  EXPECT_EQ(f.screen.cell(15, 3).attr, 0x1F);
}

TEST(EditStepTime, TapsMeasureTheIntervalInEngineTicks) {
  FieldFixture f;
  std::atomic<std::uint32_t> ticks{1000};
  f.screen.hooks.freeTicks = [&ticks] { return ticks.load(); };
  f.term.onTimeAdvance = [&](std::uint64_t now) {
    // One tick is 20 ms, so the 500 ms between two taps are 25 ticks, or 0.50 s.
    ticks = static_cast<std::uint32_t>(1000 + now / 20);
  };
  std::vector<std::string> seen;
  f.term.pushKey(fKey(1), 100);
  f.term.pushKey(fKey(1), 500);
  // The third tap again gives 0.50 and not 1.00, because each one is measured from the tap before
  // it.
  f.term.pushKey(fKey(1), 500);
  f.term.pushKey(kKeyEnter, 10);
  std::string buffer;
  EXPECT_TRUE(editStepTime(f.screen, f.w, buffer, 2, 1));
  EXPECT_EQ(buffer, " 0.50");
  EXPECT_EQ(scaledValue(buffer, 2), 50);
  EXPECT_EQ(f.shown(3, 2, 5), " 0.50");
}

TEST(EditStepTime, LongIntervalsAndBadTextAreRejected) {
  {
    FieldFixture f;
    std::atomic<std::uint32_t> ticks{0};
    f.screen.hooks.freeTicks = [&ticks] { return ticks.load(); };
    f.term.onTimeAdvance = [&](std::uint64_t now) { ticks = static_cast<std::uint32_t>(now / 20); };
    f.term.pushKey(fKey(1));
    // 100000 ms are 5000 ticks, which print as "100.00", just above the limit of 99.99. The text
    // stays in the buffer though the call fails.
    f.term.pushKey(fKey(1), 100000);
    f.term.pushKey(kKeyEnter);
    std::string buffer;
    EXPECT_FALSE(editStepTime(f.screen, f.w, buffer, 2, 1));
    EXPECT_EQ(buffer, "100.00");
    EXPECT_EQ(f.shown(35, 7, 4), sj("ｴﾗｰ:"));
  }
  {
    FieldFixture f;
    // The 'a' is refused with a beep and the rest is taken, so the buffer reads "12.5", or 1250
    // hundredths.
    f.type("1a2.5");
    f.term.pushKey(kKeyEnter);
    std::string buffer;
    EXPECT_TRUE(editStepTime(f.screen, f.w, buffer, 2, 1));
    EXPECT_EQ(buffer, "12.5");
    EXPECT_EQ(scaledValue(buffer, 2), 1250);
  }
}

}  // namespace
}  // namespace dimoria::ui
