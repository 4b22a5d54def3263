/*
 * Derives what a cue program implies: its length, its cue numbers as text and its state flags. The
 * flags are a running value: recomputeStateFlags starts from zero and passes each line's result to
 * the next, so changing one line can alter every line below it.
 */
#include "data/cue_line.h"

#include <cstdio>

namespace dimoria::data {

int programLength(const CueProgram& program) {
  for (int i = 0; i < kProgramLines; ++i) {
    if (program.lines[i].type == CueEmpty) return i;
  }
  return kProgramLines;
}

int programLength(const CueLineBuffer& buffer, int half) {
  if (half < 0 || half > 1) return 0;
  return programLength(buffer.halves[half]);
}

std::string cueNumberText(const CueNumberTable& table, int p, int i) {
  if (p < 0 || p >= 17 || i < 0 || i >= kProgramLines) return "----. ";
  const unsigned n = table.numbers[p][i];
  char text[16];
  // Numbers are held in tenths: 125 gives "  12.5". A whole number such as 120 ends in a space
  // instead, which keeps the width at six.
  if (n % 10 != 0) {
    std::snprintf(text, sizeof text, "%4u.%1u", n / 10, n % 10);
  } else {
    std::snprintf(text, sizeof text, "%4u. ", n / 10);
  }
  return text;
}

std::uint16_t nextStateFlags(std::uint16_t previous, const CueLine& line) {
  switch (line.type) {
    case CueEmpty: return 0;
    case CueScene: {
      const auto& s = line.body.scene;
      // -1 marks an unused slot, so a scene line with three of them clears the flag.
      const bool up = s.slotA != -1 || s.slotB != -1 || s.slotC != -1;
      return up ? (previous | SCENE_UP) : (previous & ~SCENE_UP);
    }
    case CueChase:
    case CueChaseFadeOut:
      return line.body.chase.chase != -1 ? (previous | CHASE_RUNNING) : (previous & ~CHASE_RUNNING);
    default: return previous;
  }
}

void recomputeStateFlags(CueProgram& program) {
  std::uint16_t flags = 0;
  for (auto& line : program.lines) {
    flags = nextStateFlags(flags, line);
    line.stateFlags = flags;
  }
}

void setDefaultCueNumbers(CueNumberTable& table, int p) {
  if (p < 0 || p >= 17) return;
  for (int i = 0; i < kProgramLines; ++i) {
    table.numbers[p][i] = static_cast<std::uint16_t>((i + 1) * 10);
  }
}

}  // namespace dimoria::data
