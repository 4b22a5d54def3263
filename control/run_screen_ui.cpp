/*
 * Draws the internal-clock run screen in one window with one list cursor, both kept between calls.
 * openWindow comes first, since put and buildGrid draw in that window; buildGrid then makes the
 * cursor that drawGrid, gridChannel and gridKey work on. Closing undoes both.
 */
#include "control/run_screen_ui.h"

#include "ui/draw_pieces.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"

namespace dimoria::control {

namespace {
constexpr int kWindowFg = 10;
constexpr int kWindowBg = 8;
}  // namespace

// An explicit closeWindow has already cleared open_, so the window is not destroyed twice.
TextScreenRunUi::~TextScreenRunUi() {
  if (open_) closeWindow();
}

void TextScreenRunUi::openWindow() {
  window_ = ui::createWindow(platform::sjis("内部クロック実行"), ui::kFrameBlock, 3, 1, 78, 23,
                             kWindowFg, kWindowBg);
  // Questions on the message line stop short of the vertical rule.
  window_.messageWidth = 33;
  ui::drawMenuBarAndStatus(s_, platform::sjis(" 一回|繰返し|$表示換| 開始| 停止| 休止| 再開|$全暗転"));
  open_ = true;
}

void TextScreenRunUi::closeWindow() {
  // The cursor was made on this window, so it goes before the window does.
  ui::destroyListCursor(grid_);
  ui::destroyWindow(s_, window_);
  open_ = false;
}

void TextScreenRunUi::put(int x, int y, const TextPieces& pieces) {
  ui::selectWindow(s_, window_);
  s_.gotoXY(x, y);
  // Colours are set again at each call, so text does not take on those left by other drawing.
  s_.setForeground(kWindowFg);
  s_.setBackground(kWindowBg);
  ui::putPieces(s_, pieces);
}

// A new grid redraws the window with the grid's column header; the run
// screen then draws its fixed parts again.
void TextScreenRunUi::buildGrid(int rows, int channels) {
  grid_ = ui::createListCursor(window_, 6, 7, 10, 13, rows, channels);
  grid_.cellFormat = 0;
  grid_.cellWidth = 2;
  grid_.active = 1;
  static const data::Level kDark[data::kDmxChannels] = {};
  window_.isCurrent = 0;
  ui::drawLevelGrid(s_, grid_, kDark, false);
}

void TextScreenRunUi::drawGrid(const data::Level* values) {
  ui::drawLevelGrid(s_, grid_, values, false);
}

// -1 means no active grid, which keeps it apart from channel index 0.
int TextScreenRunUi::gridChannel() { return grid_.active ? ui::listIndex(grid_) : -1; }

void TextScreenRunUi::gridKey(std::uint16_t key) { ui::listKey(grid_, key); }

RunScreenUi::Key TextScreenRunUi::readCommandKey() {
  Key key;
  key.code = s_.readCommandKey();
  key.shift = s_.shiftState();
  return key;
}

// Only a result of 1 counts as yes.
bool TextScreenRunUi::confirmFinish() { return ui::confirmFinish(s_, window_) == 1; }

bool TextScreenRunUi::confirmYesNo(const char* promptSjis) {
  return ui::confirmYesNo(s_, window_, promptSjis) == 1;
}

}  // namespace dimoria::control
