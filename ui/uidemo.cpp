// A small program on the real terminal: a window, a menu bar with
// Japanese labels, a numeric and a text field, a pick list and the help
// viewer. It shows the command key of every key it reads ("key=3B00"),
// which the terminal tests read back through tmux.
//   F1 number field, F2 pick list, F3 text field, F9 fatal error,
//   Tab help, Alt+F10 output hold, Esc or F10 ends. With --echo every
//   key but Esc is only shown.
#include <cstdio>
#include <string>

#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/screen_font.h"
#include "platform/text/sjis.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/pick_list.h"
#include "ui/text_screen.h"
#include "ui/window.h"
#include "ui/screen.h"

using namespace dimoria;
using platform::sjis;

int main(int argc, char** argv) {
  const bool echoOnly = argc > 1 && std::string(argv[1]) == "--echo";
  std::string error;
  auto terminal = platform::NcursesTerminal::open(error);
  if (!terminal) {
    std::fprintf(stderr, "uidemo: %s\n", error.c_str());
    return 1;
  }
  ui::TextScreen s(*terminal);
  s.font = platform::loadScreenFont();
  const std::string labels = sjis(" 数値| 一覧| 名前|$-ﾃｽﾄ|$$$$ 終了");

  s.paintDesktop();
  ui::Window w = ui::createWindow(sjis("ＵＩデモ　画面"), ui::kScreenWindow, 5, 3, 64, 16,
                                  ui::kLightCyan, ui::kBlue);
  ui::drawWindow(s, w);
  ui::drawMenuBarAndStatus(s, labels);

  std::string history;
  std::string number;
  std::string name;
  int picked = -1;
  auto drawBody = [&](std::uint16_t last) {
    ui::selectWindow(s, w);
    s.setForeground(ui::kWhite);
    s.gotoXY(2, 1);
    s.print("key=%04X", last);
    s.gotoXY(2, 3);
    s.print("%-56s", history.c_str());
    s.gotoXY(2, 5);
    s.putString(sjis("数値: "));
    s.print("%-6s", number.c_str());
    s.gotoXY(2, 6);
    s.putString(sjis("名前: "));
    s.print("%-20s", name.c_str());
    s.gotoXY(2, 7);
    s.putString(sjis("選択: "));
    s.print("%-3d", picked);
    s.gotoXY(2, 9);
    s.setForeground(ui::kLightCyan);
    s.putString(sjis("Esc:終了  Tab:ﾍﾙﾌﾟ  Alt+F10:ﾎｰﾙﾄﾞ"));
  };
  std::uint16_t last = 0;
  drawBody(last);
  ui::runKeys(s, nullptr, [&](std::uint16_t key) {
    last = key;
    char word[8];
    std::snprintf(word, sizeof word, "%04X ", key);
    history += word;
    if (history.size() > 55) history.erase(0, history.size() - 55);
    drawBody(last);
    if (key == ui::kKeyEsc) return false;
    if (echoOnly) return true;
    if (key == ui::fKey(10)) return false;
    if (key == ui::fKey(1)) {
      ui::editField(s, w, number, 8, 5, ui::FieldKind::Decimal, 4, 0, 9999);
      ui::drawMenuBarAndStatus(s, labels);
    } else if (key == ui::fKey(2)) {
      ui::PickList p;
      ui::createPickList(p, &w, sjis("選択"), 30, 6);
      for (const char* item : {"シーン", "チェイス", "-", "キュー", "週タイマー"})
        ui::addPickItem(p, sjis(item));
      picked = ui::runPickList(s, p, 0);
      ui::destroyPickList(s, p);
      ui::drawWindow(s, w);
      ui::drawMenuBarAndStatus(s, labels);
    } else if (key == ui::fKey(3)) {
      ui::editField(s, w, name, 8, 6, ui::FieldKind::Text, 20, 0, 0);
      ui::drawMenuBarAndStatus(s, labels);
    } else if (key == ui::fKey(9)) {
      s.fatalError(sjis("デモの致命的エラー"));
    } else if (key == ui::kKeyTab) {
      ui::showHelp(s, ui::kHelpMainMenu);
      ui::selectWindow(s, w);
    }
    drawBody(last);
    return true;
  });
  ui::destroyWindow(s, w);
  return 0;
}
