// A text screen on the headless terminal, for the toolkit's tests.
#pragma once

#include <string>

#include "platform/terminal/sim_terminal.h"
#include "platform/text/sjis.h"
#include "ui/text_screen.h"

namespace dimoria::ui::testing {

struct Fixture {
  platform::SimTerminal term;
  TextScreen screen{term};
  // The bytes on the terminal, row y from column x.
  std::string shown(int x, int y, int n) const { return term.textAt(x, y, n); }
  int fg(int x, int y) const { return term.cellAt(x, y).attr & 15; }
  int bg(int x, int y) const { return term.cellAt(x, y).attr >> 4; }
};

inline std::string sj(const char* utf8) { return platform::sjis(utf8); }

}  // namespace dimoria::ui::testing
