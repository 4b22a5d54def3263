// What the terminal named by TERM can do, from terminfo, asked before
// anything is written to it.
#pragma once

#include <string>

namespace dimoria::platform {

// True when the terminal places the cursor anywhere (terminfo "cup") and is
// no printing terminal; otherwise false with the reason in `error`
// (TERM=dumb, an unknown type).
bool cursorAddressing(const char* term, std::string& error);

// Clears the screen of the terminal on standard output with its terminfo
// "clear", before the console's own screen exists (a fatal message at the
// command line). Nothing when standard output is no terminal or TERM names
// none that can clear.
void clearTerminalScreen();

}  // namespace dimoria::platform
