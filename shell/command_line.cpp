#include "shell/command_line.h"

#include <cstdio>

#include "platform/terminal/stdin_key.h"
#include "platform/terminal/terminal_caps.h"

namespace dimoria::shell {

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<void()>& refuse) {
  CommandLine result;
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument[0] != '-') continue;
    const char selector = argument.size() > 1 ? argument[1] : '\0';
    switch (selector) {
      case 'K':
      case 'k':
        result.optionK = true;
        break;
      case 'X':
      case 'x':
        result.optionX = true;
        break;
      default:
        ++result.refused;
        if (refuse) refuse();
        break;
    }
  }
  return result;
}

void refuseSwitch() {
  // The terminal is still the user's own here, so the text goes out as UTF-8.
  // Each refusal starts on a cleared screen, as the fatal screen does.
  platform::clearTerminalScreen();
  std::fputs("致命的エラー:不正なパラメータです\n  何かキーを押してください\n", stdout);
  std::fflush(stdout);
  platform::waitForOneKey(0);
}

}  // namespace dimoria::shell
