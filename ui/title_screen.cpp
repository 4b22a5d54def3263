/*
 * Paints the title through a temporary framed window whose inner area gives the coordinates of the
 * texts, then hands the screen back with no window selected.
 */
#include "ui/title_screen.h"

#include "platform/text/sjis.h"
#include "ui/window.h"

namespace dimoria::ui {

const char* productNotice() { return "Dimoria  Stage Lighting Console  Version 1.15  for Linux"; }

void showTitle(TextScreen& screen, bool optionK) {
  ui::Window window =
      ui::createWindow("", ui::kHelpHint | ui::kFrameBlock, 5, 2, 76, 20, ui::kWhite, ui::kBrown);
  screen.paintDesktop();
  ui::drawWindow(screen, window);
  ui::selectWindow(screen, window);
  if (optionK) {
    screen.gotoXY(11, 12);
    screen.setForeground(ui::kYellow);
    screen.putString(platform::sjis("Ｋo"));
  }
  screen.gotoXY(5, 2);
  screen.drawBigText("Dimoria", ui::kLightGrey, ui::kDarkGrey);
  screen.gotoXY(6, window.lastInnerRow());
  screen.setForeground(ui::kLightCyan);
  screen.setBackground(window.bodyColour);
  screen.putString(productNotice());
  // The window is a local, so the screen's pointers to it must go before it does; the drawn cells
  // stay.
  ui::destroyWindow(screen, window);
  screen.resetTextWindow();
}

}  // namespace dimoria::ui
