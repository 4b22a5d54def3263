/*
 * Runs the erase menu as a loop around a pick list. A choice first asks its questions, and a
 * refusal returns to the list with nothing changed. The erasing itself goes as a callable to one
 * shared routine, which puts up the notices; the callable changes memory, then saves, and its bool
 * decides between the done notice and reloading the show from the files.
 */
#include "disk/data_init_menu.h"

#include <charconv>
#include <cstdio>

#include "data/show_reset.h"
#include "disk/data_init.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/pick_list.h"
#include "ui/save_failure.h"

namespace dimoria::disk {

namespace {

using platform::sjis;

std::string withNumber(const char* utf8Format, int n) {
  char text[96];
  // The format must hold exactly one unsigned conversion, to match the single argument.
  std::snprintf(text, sizeof text, sjis(utf8Format).c_str(), static_cast<unsigned>(n));
  return text;
}

bool ask(ui::TextScreen& sc, const std::string& what, const char* questionUtf8) {
  // Only a result of 1 is a yes; whatever else the box returns counts as a refusal.
  return ui::messageBox(sc, what, sjis(questionUtf8), 1) == 1;
}

// Shows the "...中です" notice while `work` runs, then the done notice; a
// save that failed shows its failure instead.
template <class Work>
void eraseWithNotices(control::ScreenServices& s, const std::string& during,
                      const std::string& done, Work work) {
  ui::TextScreen& sc = s.screen;
  sc.saveScreen();
  ui::messageBox(sc, "", during, 2);
  const bool saved = work();
  // Restoring before the result is looked at takes the progress notice away ahead of either
  // closing message.
  sc.restoreScreen();
  if (!saved) {
    ui::showSaveFailure(sc, s.files.files());
    // The files still hold the show as it was: so does memory again, or
    // later saves would mix the erased tables into it.
    s.files.loadAll();
    // The screen has its own beep flag, which must follow the show just reloaded.
    sc.buzzerOn = s.show.buzzerOn;
    return;
  }
  ui::messageBox(sc, "", done, 0);
}

void eraseAll(control::ScreenServices& s) {
  const std::string& what = sjis("全てのデータを消去・初期化します");
  if (!ask(s.screen, what, "開始しますか ?")) return;
  // Both questions come before the first change, so a no to either leaves memory and files alone.
  if (!ask(s.screen, what, "ほんとうにいいですか ?")) return;
  eraseWithNotices(s, sjis("全てのデータを消去・初期化中です..."),
                   sjis("全てのデータが消去・初期化されました"),
                   [&s] { return initialiseAllData(s.show, s.files); });
}

void eraseAllPrograms(control::ScreenServices& s) {
  if (!ask(s.screen, sjis("全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑを消去・初期化します"), "開始しますか ?")) return;
  eraseWithNotices(s, sjis("全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑを消去・初期化中です..."),
                   sjis("全てのｷｭｰ･ﾌﾟﾛｸﾞﾗﾑが消去・初期化されました"), [&s] {
                     // All 16 programs are cleared in memory before the one save that writes them.
                     for (int p = 0; p < data::kPrograms; ++p) data::clearProgram(s.show, p);
                     return s.files.saveAllPrograms();
                   });
}

// The program number typed in the input box, 1 to 16; 0 when nothing valid.
int askProgramNumber(ui::TextScreen& sc) {
  std::string buffer;
  if (!ui::inputBox(sc, sjis("指定したｷｭｰ･ﾌﾟﾛｸﾞﾗﾑを消去・初期化します"), sjis("ﾌﾟﾛｸﾞﾗﾑ No.="),
                    buffer, ui::FieldKind::Decimal, 2, 1, 16)) {
    return 0;
  }
  // from_chars does not skip leading blanks, so they are stepped over here: " 7" is read from
  // index 1 and gives 7.
  const std::size_t start = buffer.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  int n = 0;
  const auto result = std::from_chars(buffer.data() + start, buffer.data() + buffer.size(), n);
  if (result.ec != std::errc{}) return 0;
  // The field's range; checked again before erasing.
  return n >= 1 && n <= data::kPrograms ? n : 0;
}

void eraseOneProgram(control::ScreenServices& s) {
  const int n = askProgramNumber(s.screen);
  if (n == 0) return;
  if (!ask(s.screen, withNumber("   キュー%1uを消去・初期化します    ", n), "開始しますか ?")) {
    return;
  }
  eraseWithNotices(s, withNumber("キュー%1uを消去・初期化中です...", n),
                   withNumber("キュー%1uが消去・初期化されました", n), [&s, n] {
                     // The store and files count from 0: program 12 on the screen is index 11.
                     data::clearProgram(s.show, n - 1);
                     return s.files.saveProgram(n - 1);
                   });
}

}  // namespace

void runDataInitMenu(control::ScreenServices& s) {
  ui::PickList pick;
  ui::createPickList(pick, nullptr, sjis("データの消去・初期化"), 11, 4);
  ui::addPickItem(pick, sjis("全てのデータを消去・初期化"));
  ui::addPickItem(pick, sjis("全てのキュー・プログラムを消去・初期化"));
  ui::addPickItem(pick, sjis("指定した一つのキュー・プログラムを消去・初期化"));
  int choice = 0;
  for (;;) {
    // Passing the last choice back in reopens the list on that item.
    choice = ui::runPickList(s.screen, pick, choice);
    if (choice == 0) {
      eraseAll(s);
    } else if (choice == 1) {
      eraseAllPrograms(s);
    } else if (choice == 2) {
      eraseOneProgram(s);
    } else {
      // Any result other than the three items ends the loop, so the list is still destroyed below.
      break;
    }
  }
  ui::destroyPickList(s.screen, pick);
}

}  // namespace dimoria::disk
