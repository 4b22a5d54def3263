// A line of screen text as coloured pieces: what a display builds before it
// is printed at the cursor. Keeping the pieces apart from the printing lets
// the layouts be checked without a screen.
#pragma once

#include <string>
#include <vector>

namespace dimoria::ui {

struct TextPiece {
  std::string text;          // CP932 bytes
  int fg = -1;               // -1: the colour in force
  int bg = -1;               // -1: the background in force
  bool underscored = false;  // blanks shown as '_' in colour 1
};

using TextPieces = std::vector<TextPiece>;

// The characters the pieces put on the screen, underscored blanks as '_'.
std::string piecesText(const TextPieces& pieces);
// The number of screen columns (bytes) the pieces take.
int piecesWidth(const TextPieces& pieces);

}  // namespace dimoria::ui
