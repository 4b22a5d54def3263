// The command-line switches: -K (wider board signatures, no contact scan,
// the title's "Ｋo" marker) and -X (reports to files only). Every argument
// that begins with "-" is a switch selected by its next character, upper
// or lower case; other arguments are ignored; switches may be repeated.
// An argument that begins with "--" is a Linux option: --help, --version
// or --check; any other is refused like a bad switch.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dimoria::shell {

struct CommandLine {
  bool optionK = false;
  bool optionX = false;
  bool help = false;
  bool version = false;
  bool check = false;
  int refused = 0;  // switches that were not understood
  bool accepted() const { return refused == 0; }
};

// Examines every argument (argv[1] on, without the program name); `refuse`
// is called once for each switch that is not understood, in order.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<void()>& refuse);

// The refusal the console shows before its screen exists: the fatal-error
// text on standard output, then one key from the terminal (no wait when
// standard input is not a terminal).
void refuseSwitch();

// The text of --help, in English and Japanese (UTF-8).
const char* usageText();

}  // namespace dimoria::shell
