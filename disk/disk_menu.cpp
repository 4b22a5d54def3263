/*
 * Shows a four-item pick list in a window and runs the chosen action, then reopens the list until
 * its result is outside 0 to 3. The first three actions pass the same window on to the data set
 * functions. The fourth asks first and then calls formatFloppy, which lends the terminal to an
 * external command and puts the screen back.
 */
#include "disk/disk_menu.h"

#include <string>

#include "disk/data_sets.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/pick_list.h"
#include "ui/window.h"

namespace dimoria::disk {
namespace {

using platform::sjis;

// Two rule glyphs (0x06) of the window frames; with "<" or ">" an arrow.
const std::string kRule = "\x06\x06";

// Pauses the tick for the lifetime of the object (also when a screen
// inside throws).
class TickPause {
 public:
  explicit TickPause(control::ScreenServices& s) : s_(s) {
    // The callback is optional; without it the object does nothing.
    if (s_.pauseTick) s_.pauseTick(true);
  }
  ~TickPause() {
    if (s_.pauseTick) s_.pauseTick(false);
  }
  // A copy's destructor would resume the tick while the original still needs it paused.
  TickPause(const TickPause&) = delete;
  TickPause& operator=(const TickPause&) = delete;

 private:
  control::ScreenServices& s_;
};

}  // namespace

void formatFloppy(control::ScreenServices& s) {
  ui::TextScreen& sc = s.screen;
  sc.saveScreen();
  sc.resetTextWindow();
  sc.setForeground(ui::kLightGrey);
  sc.setBackground(ui::kBlack);
  sc.clearWindow();
  sc.refreshScreen();
  const std::string& command = s.config.floppy.format;
  // With no command or no runner nothing is started, and -1 leads to the error box.
  const int exitCode = command.empty() || !s.runCommand ? -1 : s.runCommand(command, false);
  // Restoring comes before the result is reported, so the error box opens over the caller's
  // screen.
  sc.restoreScreen();
  if (exitCode == 0) {
    sc.beepOk();
    return;
  }
  sc.beepError();
  ui::messageBox(sc, "ERROR!", sjis("フォーマットに失敗しました"), 0);
}

void runDiskMenu(control::ScreenServices& s) {
  ui::TextScreen& sc = s.screen;
  ui::Window w = ui::createWindow(sjis("ディスク操作"), ui::kScreenWindow, 11, 3, 68, 20,
                                  ui::kLightGreen, ui::kDarkGrey);
  ui::PickList list;
  ui::createPickList(list, &w, "", 21, 5);
  const std::string& media = sjis(" ﾌﾛｯﾋﾟｰ or ﾊｰﾄﾞﾃﾞｨｽｸ");
  ui::addPickItem(list, sjis("データの保存") + std::string(9, ' ') + kRule + ">" + media);
  ui::addPickItem(list, sjis("データの読み込み") + std::string(5, ' ') + "<" + kRule + media);
  ui::addPickItem(list, sjis("選択データの読み込み") + " <" + kRule + media);
  ui::addPickItem(list, sjis("フロッピーディスクのフォーマット・初期化"));
  ui::drawWindow(sc, w);
  {
    const TickPause pause(s);
    int choice = 0;
    for (;;) {
      // The last choice is the next start position: after loading (1) the list reopens on its
      // second item.
      choice = ui::runPickList(sc, list, choice);
      if (choice == 0) {
        saveDataSet(s, w);
      } else if (choice == 1) {
        loadDataSet(s, w);
      } else if (choice == 2) {
        loadSelectedData(s, w);
      } else if (choice == 3) {
        if (ui::messageBox(sc, sjis("ﾌﾛｯﾋﾟｰﾃﾞｨｽｸのﾌｫｰﾏｯﾄ・初期化"), sjis("開始しますか ?"), 1) ==
            1) {
          formatFloppy(s);
        }
      } else {
        break;
      }
    }
  }
  ui::destroyPickList(sc, list);
  ui::destroyWindow(sc, w);
}

}  // namespace dimoria::disk
