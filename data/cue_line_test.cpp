/*
 * Checks the program helpers at their edges: length with and without an empty line, number text at
 * its limits, and flags carried from line to line.
 */
#include "data/cue_line.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dimoria::data {
namespace {

// Zeroing leaves the slots at 0, which counts as in use; tests that want no scene must set -1.
CueLine line(std::int16_t type) {
  CueLine l;
  std::memset(&l, 0, sizeof l);
  l.type = type;
  return l;
}

TEST(CueLine, LengthEndsAtFirstEmptyLine) {
  CueProgram program;
  std::memset(static_cast<void*>(&program), 0, sizeof program);
  for (auto& l : program.lines) l.type = CueBlank;
  EXPECT_EQ(programLength(program), 500);
  program.lines[0].type = CueEmpty;  // later lines still hold cues
  EXPECT_EQ(programLength(program), 0);
  program.lines[0].type = CueBlank;
  program.lines[37].type = CueEmpty;
  EXPECT_EQ(programLength(program), 37);
}

TEST(CueLine, CueNumberText) {
  CueNumberTable table{};
  table.numbers[0][0] = 120;
  table.numbers[0][1] = 125;
  // The largest 16-bit value still fits the six characters.
  table.numbers[0][2] = 65535;
  EXPECT_EQ(cueNumberText(table, 0, 0), "  12. ");
  EXPECT_EQ(cueNumberText(table, 0, 1), "  12.5");
  EXPECT_EQ(cueNumberText(table, 0, 2), "6553.5");
  EXPECT_EQ(cueNumberText(table, 0, -1), "----. ");
  EXPECT_EQ(cueNumberText(table, 0, 500), "----. ");
  setDefaultCueNumbers(table, 3);
  EXPECT_EQ(cueNumberText(table, 3, 499), " 500. ");
}

TEST(CueLine, StateFlagsFollowTheLines) {
  CueProgram program;
  std::memset(static_cast<void*>(&program), 0, sizeof program);
  auto& l = program.lines;
  l[0] = line(CueScene);
  l[0].body.scene.slotA = -1;
  l[0].body.scene.slotB = 4;
  l[0].body.scene.slotC = -1;
  l[1] = line(CueChase);
  l[1].body.chase.chase = 7;
  l[2] = line(CueComment);
  l[3] = line(CueScene);
  l[3].body.scene.slotA = l[3].body.scene.slotB = l[3].body.scene.slotC = -1;
  l[4] = line(CueChaseFadeOut);
  l[4].body.chase.chase = -1;
  l[5] = line(CueBlank);
  l[5].stateFlags = 0xFFFF;  // stale flags are recomputed
  l[6] = line(CueEmpty);
  l[7] = line(CueBlank);
  recomputeStateFlags(program);
  const std::uint16_t expected[] = {
      SCENE_UP, SCENE_UP | CHASE_RUNNING, SCENE_UP | CHASE_RUNNING, CHASE_RUNNING, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(std::uint16_t{l[i].stateFlags}, expected[i]) << "line " << i;
}

}  // namespace
}  // namespace dimoria::data
