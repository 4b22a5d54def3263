// Prints the coloured pieces a display built onto the text screen, at the
// cursor of the current text window.
#pragma once

#include "ui/text_piece.h"
#include "ui/text_screen.h"

namespace dimoria::ui {

// Pieces without a colour of their own keep the colour in force;
// underscored blanks show as '_' in colour 1.
void putPieces(ui::TextScreen& screen, const TextPieces& pieces);

}  // namespace dimoria::ui
