#include "disk/data_init_menu.h"

#include <cstdio>

#include "platform/text/sjis.h"

namespace dimoria::disk {

namespace {

const std::string& s(const char* utf8) { return platform::sjis(utf8); }

std::string withNumber(const char* utf8Format, int n) {
  char text[96];
  std::snprintf(text, sizeof text, s(utf8Format).c_str(), static_cast<unsigned>(n));
  return text;
}

void reportFailure(const DataInitActions& actions) {
  if (actions.reportSaveFailure) actions.reportSaveFailure();
}

void eraseAll(MenuUi& ui, const DataInitActions& actions) {
  const std::string& what = s("全てのデータを消去・初期化します");
  if (!ui.messageBox(what, s("開始しますか ?"), 1)) return;
  if (!ui.messageBox(what, s("ほんとうにいいですか ?"), 1)) return;
  ui.saveScreen();
  ui.messageBox("", s("全てのデータを消去・初期化中です..."), 2);
  const bool saved = actions.initialiseAllData();
  ui.restoreScreen();
  if (!saved) return reportFailure(actions);
  ui.messageBox("", s("全てのデータが消去・初期化されました"), 0);
}

void eraseAllPrograms(MenuUi& ui, const DataInitActions& actions) {
  if (!ui.messageBox(s("全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑを消去・初期化します"), s("開始しますか ?"), 1)) return;
  ui.saveScreen();
  ui.messageBox("", s("全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑを消去・初期化中です..."), 2);
  for (int p = 0; p < 16; ++p) actions.clearProgram(p);
  const bool saved = actions.saveAllPrograms();
  ui.restoreScreen();
  if (!saved) return reportFailure(actions);
  ui.messageBox("", s("全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑが消去・初期化されました"), 0);
}

void eraseOneProgram(MenuUi& ui, const DataInitActions& actions) {
  int n = 0;
  if (!ui.inputNumber(s("指定したｷｭｰ･ﾌﾟﾛｸﾞﾗﾑを消去・初期化します"), s("ﾌﾟﾛｸﾞﾗﾑ No.="), 2, 1, 16,
                      n)) {
    return;
  }
  if (n < 1 || n > 16) return;  // the field's range; checked again before erasing
  if (!ui.messageBox(withNumber("   キュー%1uを消去・初期化します    ", n), s("開始しますか ?"),
                     1)) {
    return;
  }
  ui.saveScreen();
  ui.messageBox("", withNumber("キュー%1uを消去・初期化中です...", n), 2);
  actions.clearProgram(n - 1);
  const bool saved = actions.saveProgram(n - 1);
  ui.restoreScreen();
  if (!saved) return reportFailure(actions);
  ui.messageBox("", withNumber("キュー%1uが消去・初期化されました", n), 0);
}

}  // namespace

void runDataInitMenu(MenuUi& ui, const DataInitActions& actions) {
  ui.createPickList(s("データの消去・初期化"), 11, 4,
                    {s("全てのデータを消去・初期化"), s("全てのキュー・プログラムを消去・初期化"),
                     s("指定した一つのキュー・プログラムを消去・初期化")});
  int choice = 0;
  for (;;) {
    choice = ui.runPickList(choice);
    if (choice == 0) {
      eraseAll(ui, actions);
    } else if (choice == 1) {
      eraseAllPrograms(ui, actions);
    } else if (choice == 2) {
      eraseOneProgram(ui, actions);
    } else {
      break;
    }
  }
  ui.destroyPickList();
}

}  // namespace dimoria::disk
