/*
 * Tests the line and number edits on a program built in memory. Fixture gives each line a start
 * time equal to its index and each position its default cue number, so after an edit the value
 * found at a position tells where it came from. FakeCursor supplies the callbacks that
 * skipUnselected needs to walk a list.
 */
#include "cue/cue_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "data/cue_line.h"

namespace dimoria::cue {
namespace {

using data::CueProgram;

// Both structures live on the heap and start zeroed, which makes the lines beyond the requested
// length empty. Default numbers are (i + 1) * 10 in tenths: position 0 has cue 1.0 and position
// 499 has 5000. They are set for all 16 programs, so a test can check that other rows stay
// untouched.
struct Fixture {
  std::unique_ptr<CueProgram> program = std::make_unique<CueProgram>();
  std::unique_ptr<data::CueNumberTable> numbers = std::make_unique<data::CueNumberTable>();

  // `length` blank lines; line i starts at i tenths and carries body byte i.
  explicit Fixture(int length) {
    std::memset(static_cast<void*>(program.get()), 0, sizeof(CueProgram));
    std::memset(numbers.get(), 0, sizeof(data::CueNumberTable));
    for (int i = 0; i < length; ++i) {
      program->lines[i].type = data::CueBlank;
      program->lines[i].startTime = i;
      // The byte wraps at 256, so it identifies a line only in short programs.
      program->lines[i].body.raw[0] = static_cast<std::uint8_t>(i);
    }
    for (int p = 0; p < 16; ++p) data::setDefaultCueNumbers(*numbers, p);
  }
  std::int32_t time(int i) const { return program->lines[i].startTime; }
  std::int16_t type(int i) const { return program->lines[i].type; }
  std::uint16_t number(int p, int i) const { return numbers->numbers[p][i]; }
};

TEST(CueBuffer, InsertLineKeepsNumbersInPlace) {
  Fixture f(3);
  insertLine(*f.program, 2);
  EXPECT_EQ(data::programLength(*f.program), 4);
  // The old line 2 now sits at position 3, which carries cue 4.0.
  EXPECT_EQ(f.time(3), 2);
  EXPECT_EQ(data::cueNumberText(*f.numbers, 0, 3), "   4. ");
  EXPECT_EQ(f.time(2), 2);  // left for the caller to overwrite
  EXPECT_EQ(f.number(0, 2), 30);
}

TEST(CueBuffer, InsertLineIntoFullProgramLosesTheLastLine) {
  Fixture f(500);
  insertLine(*f.program, 0);
  EXPECT_EQ(f.time(499), 498);
  EXPECT_EQ(f.time(1), 0);
  EXPECT_EQ(data::programLength(*f.program), 500);
}

TEST(CueBuffer, InsertOrDeleteOnEmptyProgramDoesNothing) {
  Fixture f(0);
  f.program->lines[5].startTime = 77;  // bytes beyond the end stay put
  insertLine(*f.program, 0);
  deleteLine(*f.program, 0);
  EXPECT_EQ(f.time(5), 77);
  EXPECT_EQ(f.time(6), 0);
}

TEST(CueBuffer, DeleteLineEmptiesTheLastLineButKeepsItsBody) {
  Fixture f(4);
  f.program->lines[3].stateFlags = data::SCENE_UP;
  deleteLine(*f.program, 1);
  EXPECT_EQ(data::programLength(*f.program), 3);
  EXPECT_EQ(f.time(1), 2);
  EXPECT_EQ(f.time(2), 3);
  EXPECT_EQ(f.type(3), data::CueEmpty);
  EXPECT_EQ(f.time(3), 0);
  const std::uint16_t flags = f.program->lines[3].stateFlags;
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(f.program->lines[3].body.raw[0], 3);
  EXPECT_EQ(f.number(0, 1), 20);  // numbers stay with their positions
}

TEST(CueBuffer, InsertLineAndNumberMovesBothAndLosesPosition499) {
  Fixture f(2);  // short program: all 500 positions still move
  // 15 is cue 1.5, which no default number equals, so its move from position 1 to 2 can be
  // recognised.
  f.numbers->numbers[4][1] = 15;
  f.program->lines[499].startTime = 4990;
  insertLineAndNumber(*f.program, *f.numbers, 4, 1);
  EXPECT_EQ(f.number(4, 2), 15);
  EXPECT_EQ(f.number(4, 1), 15);  // left for the caller
  EXPECT_EQ(f.number(4, 499), 4990);
  EXPECT_EQ(f.time(2), 1);
  EXPECT_EQ(f.number(3, 2), 30);  // other programs untouched
}

TEST(CueBuffer, InsertOrDeleteLineAndNumberOnEmptyLineDoesNothing) {
  Fixture f(2);
  insertLineAndNumber(*f.program, *f.numbers, 0, 2);
  deleteLineAndNumber(*f.program, *f.numbers, 0, 2);
  EXPECT_EQ(f.number(0, 3), 40);
  EXPECT_EQ(data::programLength(*f.program), 2);
}

TEST(CueBuffer, DeleteLineAndNumberKeepsTheDefaultEnd) {
  Fixture f(3);
  deleteLineAndNumber(*f.program, *f.numbers, 0, 0);
  // Each number moves up one place: the old 20 is now first and the old 5000 sits at 498. The
  // freed last position continues the series with 5010.
  EXPECT_EQ(f.number(0, 0), 20);
  EXPECT_EQ(f.number(0, 498), 5000);
  EXPECT_EQ(f.number(0, 499), 5010);
  EXPECT_EQ(data::programLength(*f.program), 2);
  EXPECT_EQ(f.type(499), data::CueEmpty);
}

TEST(CueBuffer, OutOfRangeIndexesAreIgnored) {
  // A full program with distinct times and numbers would reveal a shift at any position.
  Fixture f(500);
  for (int i : {-1, 500, 32767}) {
    insertLine(*f.program, i);
    deleteLine(*f.program, i);
    insertLineAndNumber(*f.program, *f.numbers, 0, i);
    deleteLineAndNumber(*f.program, *f.numbers, 0, i);
  }
  insertLineAndNumber(*f.program, *f.numbers, 16, 0);
  deleteLineAndNumber(*f.program, *f.numbers, -1, 0);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(f.time(i), i);
    ASSERT_EQ(f.number(0, i), (i + 1) * 10);
  }
  EXPECT_EQ(findCueNumber(*f.numbers, 16, 10), -1);
}

TEST(CueBuffer, FindCueNumberTakesTheFirstPosition) {
  Fixture f(3);
  // Default numbers are multiples of 10, so 25 exists only at these two positions of program 2,
  // and the search in program 1 fails.
  f.numbers->numbers[2][7] = 25;
  f.numbers->numbers[2][9] = 25;
  EXPECT_EQ(findCueNumber(*f.numbers, 2, 25), 7);
  EXPECT_EQ(findCueNumber(*f.numbers, 2, 10), 0);
  EXPECT_EQ(findCueNumber(*f.numbers, 2, 5000), 499);
  EXPECT_EQ(findCueNumber(*f.numbers, 2, 5010), -1);
  EXPECT_EQ(findCueNumber(*f.numbers, 1, 25), -1);
}

TEST(CueBuffer, LineSelectedByDisplayMode) {
  Fixture f(0);
  // Type 2 is the scene, 3 and 4 are the two chase types; the rest, including empty 0 and the
  // unknown -1, fall under mode 3. Mode 7 does not exist and selects everything, as mode 0 does.
  const std::int16_t types[] = {0, 1, 2, 3, 4, 5, 15, 16, -1};
  for (int i = 0; i < 9; ++i) f.program->lines[i].type = types[i];
  struct Case {
    std::int16_t mode;
    bool selected[9];
  } cases[] = {
      {0, {true, true, true, true, true, true, true, true, true}},
      {1, {false, false, true, false, false, false, false, false, false}},
      {2, {false, false, false, true, true, false, false, false, false}},
      {3, {true, true, false, false, false, true, true, true, true}},
      {7, {true, true, true, true, true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(lineSelected(*f.program, i, c.mode), c.selected[i])
          << "mode " << c.mode << " type " << types[i];
    }
  }
  // The range check comes before the mode, so even the mode that shows all lines rejects these.
  EXPECT_FALSE(lineSelected(*f.program, -1, 0));
  EXPECT_FALSE(lineSelected(*f.program, 500, 0));
}

// A list cursor over `rows` lines that remembers its last move.
struct FakeCursor {
  int at = 0;
  int last = 0;
  int rows = 10;
  // The callbacks hold a pointer to this cursor, so it must outlive the returned object. A step
  // changes `at` but not `last`, which keeps the direction the same throughout one skip.
  CursorMoves moves() {
    return {[this] { return at; }, [this] { return last; }, rows,
            [this](int d) { at = std::clamp(at + d, 0, rows - 1); }};
  }
};

TEST(CueBuffer, SkipUnselectedFollowsTheLastMove) {
  Fixture f(10);
  for (int i : {1, 5, 8}) f.program->lines[i].type = data::CueScene;
  struct Case {
    int at, last, expected;
  } cases[] = {
      {2, +1, 5},  // down to the next scene line
      {4, -1, 1},  // up to the previous one
      {9, +1, 9},  // at the bottom: stays
      {0, -1, 0},  // at the top: stays
      {3, 0, 3},   // no last move: stays
      {5, +1, 5},  // already selected
  };
  for (const auto& c : cases) {
    FakeCursor cursor{c.at, c.last, 10};
    EXPECT_EQ(skipUnselected(*f.program, kDisplayScenes, cursor.moves()), c.expected)
        << "from " << c.at << " moving " << c.last;
    // The cursor itself has to rest on the returned line, not just the result.
    EXPECT_EQ(cursor.at, c.expected);
  }
}

TEST(CueBuffer, DisplayModeNames) {
  // Six bytes for six columns: mode 0 uses three double-byte characters, mode 1 three single-byte
  // katakana followed by a space, A and a space.
  EXPECT_EQ(std::strlen(displayModeName(0)), 6u);
  EXPECT_STREQ(displayModeName(1), "\xBC\xB0\xDD A ");
  EXPECT_STREQ(displayModeName(4), "");
}

}  // namespace
}  // namespace dimoria::cue
