/*
 * Edits the cue lines of a program held in memory, together with one row of the cue number table
 * when the caller wants the numbers to move too. The plain insert and delete work within the
 * program's current length and leave numbers at their positions; the variants with numbers shift
 * all positions up to 499. The selection functions decide which lines a display mode covers and
 * carry a list cursor past the others.
 */
#include "cue/cue_buffer.h"

#include "data/cue_line.h"
#include "platform/text/sjis.h"

namespace dimoria::cue {

using data::CueLine;
using data::CueProgram;
using data::kProgramLines;

namespace {

bool lineInRange(int i) { return i >= 0 && i < kProgramLines; }
bool programInRange(int p) { return p >= 0 && p < data::kPrograms; }

// Clears the type, start time and flags but leaves the body bytes as they were.
void clearLineHead(CueLine& line) {
  line.type = data::CueEmpty;
  line.startTime = 0;
  line.stateFlags = 0;
}

}  // namespace

const char* displayModeName(std::int16_t displayMode) {
  switch (displayMode) {
    case kDisplayAll: return platform::sjis("全表示").c_str();
    case kDisplayScenes: return platform::sjis("ｼｰﾝ A ").c_str();
    case kDisplayChases: return platform::sjis("ﾁｪｲｽ A").c_str();
    case kDisplayOthers: return platform::sjis("その他").c_str();
    default: return "";
  }
}

bool lineSelected(const CueProgram& half0, int i, std::int16_t displayMode) {
  if (!lineInRange(i)) return false;
  const std::int16_t t = half0.lines[i].type;
  switch (displayMode) {
    case kDisplayScenes: return t == data::CueScene;
    case kDisplayChases: return t == data::CueChase || t == data::CueChaseFadeOut;
    case kDisplayOthers:
      // Empty lines and unknown types belong to this mode as well.
      return t != data::CueScene && t != data::CueChase && t != data::CueChaseFadeOut;
    default: return true;
  }
}

int skipUnselected(const CueProgram& half0, std::int16_t displayMode, const CursorMoves& cursor) {
  int i = cursor.line();
  // With scenes at 1, 5 and 8, a cursor on 2 that last moved down steps over 3 and 4 and rests on
  // 5. At either end of the list, or without a last move, it may rest on an unselected line.
  while (!lineSelected(half0, i, displayMode)) {
    const int direction = cursor.lastMove();
    if (direction > 0) {
      if (i >= cursor.rows - 1) break;
    } else if (direction < 0) {
      if (i <= 0) break;
    } else {
      break;
    }
    cursor.step(direction > 0 ? 1 : -1);
    const int moved = cursor.line();
    if (moved == i) break;  // the cursor would not move: stop rather than spin
    i = moved;
  }
  return cursor.line();
}

int findCueNumber(const data::CueNumberTable& numbers, int p, std::uint16_t n) {
  if (!programInRange(p)) return -1;
  for (int i = 0; i < kProgramLines; ++i) {
    if (numbers.numbers[p][i] == n) return i;
  }
  return -1;
}

void insertLine(CueProgram& half0, int i) {
  if (!lineInRange(i)) return;
  const int n = data::programLength(half0);
  if (n <= 0) return;
  // Copies from the bottom up so that no line is overwritten before it has been moved. Line i
  // keeps its old content for the caller to replace.
  for (int j = n - 1; j >= i; --j) {
    if (j + 1 < kProgramLines) half0.lines[j + 1] = half0.lines[j];
  }
}

void deleteLine(CueProgram& half0, int i) {
  if (!lineInRange(i)) return;
  const int n = data::programLength(half0);
  if (n <= 0) return;
  for (int j = i; j <= n - 2; ++j) half0.lines[j] = half0.lines[j + 1];
  clearLineHead(half0.lines[n - 1]);
}

void insertLineAndNumber(CueProgram& half0, data::CueNumberTable& numbers, int p, int i) {
  if (!lineInRange(i) || !programInRange(p)) return;
  if (half0.lines[i].type == data::CueEmpty) return;
  for (int j = kProgramLines - 2; j >= i; --j) {
    half0.lines[j + 1] = half0.lines[j];
    numbers.numbers[p][j + 1] = numbers.numbers[p][j];
  }
}

void deleteLineAndNumber(CueProgram& half0, data::CueNumberTable& numbers, int p, int i) {
  if (!lineInRange(i) || !programInRange(p)) return;
  if (half0.lines[i].type == data::CueEmpty) return;
  for (int j = i; j <= kProgramLines - 2; ++j) {
    half0.lines[j] = half0.lines[j + 1];
    numbers.numbers[p][j] = numbers.numbers[p][j + 1];
  }
  clearLineHead(half0.lines[kProgramLines - 1]);
  // Position 498 already holds the old number of 499 here. Numbers are in tenths, so 10 adds 1.0:
  // with 5000 at 498, position 499 gets 5010.
  numbers.numbers[p][kProgramLines - 1] =
      static_cast<std::uint16_t>(numbers.numbers[p][kProgramLines - 2] + 10);
}

void recomputeStateFlags(CueProgram& half0) { data::recomputeStateFlags(half0); }

}  // namespace dimoria::cue
