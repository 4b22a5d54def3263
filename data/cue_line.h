// Cue program helpers: program length, cue number text, state flags.
#pragma once

#include <cstdint>
#include <string>

#include "data/records.h"

namespace dimoria::data {

// Lines before the first CueEmpty line, 0 to 500.
int programLength(const CueProgram& program);
int programLength(const CueLineBuffer& buffer, int half);

// "%4d.%1d" or "%4d. " of the cue number of line i of program p;
// "----. " for a line outside 0 to 499. Six characters.
std::string cueNumberText(const CueNumberTable& table, int p, int i);

// The state flags after `line`, given the flags of the line before it.
std::uint16_t nextStateFlags(std::uint16_t previous, const CueLine& line);
// Recomputes the flags of all 500 lines in index order.
void recomputeStateFlags(CueProgram& program);

// Sets cue number (i + 1) × 10 for every line of program p.
void setDefaultCueNumbers(CueNumberTable& table, int p);

}  // namespace dimoria::data
