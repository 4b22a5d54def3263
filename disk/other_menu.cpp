#include "disk/other_menu.h"

#include <cstdio>

#include "platform/text/sjis.h"

namespace dimoria::disk {

namespace {

constexpr std::uint16_t kEsc = 0x011B;
constexpr std::uint16_t kF1 = 0x3B00;
constexpr std::uint16_t kF3 = 0x3D00;
constexpr std::uint16_t kF8 = 0x4200;
constexpr std::uint16_t kF10 = 0x4400;

const std::string& s(const char* utf8) { return platform::sjis(utf8); }

}  // namespace

bool runOtherMenu(MenuUi& ui, bool optionX, const OtherMenuActions& actions) {
  const std::string& bar =
      optionX ? s(" ﾃﾞｨｽｸ|$ﾚﾎﾟｰﾄ|$$$$初期化|$ 終了") : s(" ﾃﾞｨｽｸ|$ 印刷|$$$$初期化|$ 終了");
  char status[64];
  std::snprintf(status, sizeof status, "%-57s", s(" その他のメニュー").c_str());
  bool redraw = true;
  for (;;) {
    if (redraw) {
      ui.drawMenuScreen(bar, status);
      redraw = false;
    }
    if (!ui.keyWaiting()) continue;
    const std::uint16_t key = ui.readCommandKey();
    const std::function<void()>* open = nullptr;
    switch (key) {
      case kF1: open = &actions.diskMenu; break;
      case kF3: open = &actions.printMenu; break;
      case kF8: open = &actions.dataInitMenu; break;
      case kF10:
        if (ui.messageBox(s(" ***** Ｄｉｍｏｒｉａ ***** "), s("終了しますか ?"), 1)) return true;
        redraw = true;
        break;
      case kEsc:
        return false;
      default:
        break;
    }
    if (open && *open) {
      ui.paintDesktop();
      (*open)();
      redraw = true;
    }
  }
}

}  // namespace dimoria::disk
