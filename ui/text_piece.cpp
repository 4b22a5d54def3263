/*
 * Flattens pieces to plain bytes and counts them, ignoring colours.
 */
#include "ui/text_piece.h"

namespace dimoria::ui {

std::string piecesText(const TextPieces& pieces) {
  std::string out;
  for (const auto& piece : pieces) {
    // Working bytewise splits no character, since a CP932 trail byte is never 0x20.
    for (char c : piece.text) out += (piece.underscored && c == ' ') ? '_' : c;
  }
  return out;
}

int piecesWidth(const TextPieces& pieces) {
  int width = 0;
  for (const auto& piece : pieces) width += static_cast<int>(piece.text.size());
  return width;
}

}  // namespace dimoria::ui
