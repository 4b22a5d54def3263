/*
 * Asks terminfo whether a terminal can position its cursor, and clears the screen without a curses
 * session. Both functions save the global cur_term, load the named entry with setupterm and set
 * the saved pointer again once they have read the capabilities.
 */
#include "platform/terminal/terminal_caps.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace dimoria::platform {

bool cursorAddressing(const char* term, std::string& error) {
  int status = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    error = std::string("unknown terminal type: ") + term;
    return false;
  }
  // tigetstr returns null for a capability the entry lacks and (char*)-1 for a name that is no
  // string capability, so both are ruled out before cup counts. hc is the hardcopy flag of
  // printing terminals.
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1) &&
                           tigetflag(const_cast<char*>("hc")) <= 0;
  del_curterm(cur_term);
  set_curterm(saved);
  if (!addressable) {
    error = std::string("the terminal (TERM=") + term +
            ") cannot place the cursor; run the console in a terminal with cursor "
            "addressing, for example TERM=xterm-256color or TERM=linux";
  }
  return addressable;
}

void clearTerminalScreen() {
  if (!isatty(STDOUT_FILENO)) return;
  const char* term = std::getenv("TERM");
  if (!term || !*term) return;
  // Output already buffered has to reach the terminal before the clear sequence, or it would show
  // up on the cleared screen.
  std::fflush(stdout);
  int status = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) return;
  const char* clear = tigetstr(const_cast<char*>("clear"));
  if (clear != nullptr && clear != reinterpret_cast<char*>(-1)) putp(clear);
  std::fflush(stdout);
  del_curterm(cur_term);
  set_curterm(saved);
}

}  // namespace dimoria::platform
