/*
 * Sets each piece's non-negative colours before printing its text, in list order; a negative
 * colour leaves the current one alone.
 */
#include "ui/draw_pieces.h"

namespace dimoria::ui {

void putPieces(ui::TextScreen& screen, const TextPieces& pieces) {
  for (const TextPiece& piece : pieces) {
    if (piece.fg >= 0) screen.setForeground(piece.fg);
    if (piece.bg >= 0) screen.setBackground(piece.bg);
    if (piece.underscored) {
      screen.putUnderscored(piece.text);
    } else {
      screen.putString(piece.text);
    }
  }
}

}  // namespace dimoria::ui
