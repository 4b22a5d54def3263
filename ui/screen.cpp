#include "ui/screen.h"

#include "ui/text_screen.h"

namespace dimoria::ui {

void runScreen(TextScreen& text, Screen& screen) {
  screen.open();
  for (;;) {
    screen.pass();
    if (screen.finished()) break;
    screen.draw();
    if (!text.keyWaiting()) continue;
    if (!screen.key(text.readCommandKey()) || screen.finished()) break;
  }
  screen.close();
}

}  // namespace dimoria::ui
