/*
 * Turns the arguments into flags and a count of refusals, and holds the refusal screen and the
 * help text. Parsing does not stop at a bad argument: it reports it through the callback and goes
 * on, so later switches still take effect and the caller decides by accepted(). The parser itself
 * prints nothing; refuseSwitch has the signature to serve as its callback.
 */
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
    // Handled before the single-dash switches, where the selector would be '-' and even --help
    // would be refused.
    if (argument.size() > 1 && argument[1] == '-') {
      // The whole string must match, so --HELP, --help=1 and a bare "--" are all refused.
      if (argument == "--help") {
        result.help = true;
      } else if (argument == "--version") {
        result.version = true;
      } else if (argument == "--check") {
        result.check = true;
      } else {
        ++result.refused;
        // Calling an empty std::function throws, so this test lets a caller pass none and use the
        // count alone.
        if (refuse) refuse();
      }
      continue;
    }
    // Later characters are not looked at: -kx sets optionK and leaves optionX alone. A bare "-"
    // gives '\0', which matches no case and is refused.
    const char selector = argument.size() > 1 ? argument[1] : '\0';
    switch (selector) {
      case 'K':
      case 'k': result.optionK = true; break;
      case 'X':
      case 'x': result.optionX = true; break;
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
  // Standard output may be buffered, so without the flush the wait could begin before the user
  // sees what to press a key for.
  std::fflush(stdout);
  platform::waitForOneKey(0);
}

const char* usageText() {
  // The adjacent pieces form one string literal, so the pointer stays valid for the whole run and
  // must not be freed. The switches are described once in each language; a change to one half
  // needs the same change in the other.
  return "Usage: dimoria [-K] [-X]\n"
         "       dimoria --help | --version | --check\n"
         "\n"
         "Dimoria, a stage-lighting console, in this terminal (80 x 25 or larger).\n"
         "  -K         accept the wider set of interface-board signatures and leave\n"
         "             the contact inputs unsampled; the title shows \"Ｋo\"\n"
         "  -X         reports go to report files only, never to the printer\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "  --check    show the show directory, the configuration file and the DMX\n"
         "             transports; exit 0, or 1 with the configuration error\n"
         "Switches may be given in lower case (-k, -x). Any other switch or option\n"
         "is refused and the console ends with exit code 1.\n"
         "The show directory is $DIMORIA_HOME, else $XDG_DATA_HOME/dimoria, else\n"
         "~/.local/share/dimoria; dimoria.toml there (or $DIMORIA_CONFIG) says\n"
         "where DMX, MIDI, the serial ports and the printer are. See dimoria(1).\n"
         "\n"
         "使い方: dimoria [-K] [-X]\n"
         "        dimoria --help | --version | --check\n"
         "\n"
         "照明卓 Dimoria をこの端末(80×25以上)で起動します。\n"
         "  -K         拡張ボードの署名を広く受け付け、接点入力を読みません\n"
         "             (タイトルに「Ｋo」と表示)\n"
         "  -X         レポートはファイルにだけ出力し、プリンタには出しません\n"
         "  --help     この説明を表示して終了します\n"
         "  --version  バージョンを表示して終了します\n"
         "  --check    ショーのディレクトリ、設定ファイル、DMXの伝送を表示します。\n"
         "             設定が正しければ 0、誤りがあればその内容を示して 1 で終了します\n"
         "スイッチは小文字(-k, -x)でも指定できます。これ以外のスイッチやオプションは\n"
         "受け付けず、終了コード 1 で終了します。\n";
}

}  // namespace dimoria::shell
