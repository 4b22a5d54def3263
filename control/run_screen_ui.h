// The internal-clock run screen on the text screen: its window, menu bar,
// level grid, keys and questions.
#pragma once

#include "control/run_screen.h"
#include "ui/list_cursor.h"
#include "ui/text_screen.h"
#include "ui/window.h"

namespace dimoria::control {

// Carries out the run screen's drawing, keys and questions on a text screen it borrows. That
// screen must outlive this object, because the destructor may still draw on it to close the
// window.
class TextScreenRunUi final : public RunScreenUi {
 public:
  explicit TextScreenRunUi(ui::TextScreen& screen) : s_(screen) {}
  ~TextScreenRunUi() override;

  void openWindow() override;
  void closeWindow() override;
  void put(int x, int y, const TextPieces& pieces) override;
  void buildGrid(int rows, int channels) override;
  void drawGrid(const data::Level* values) override;
  int gridChannel() override;
  void gridKey(std::uint16_t key) override;
  bool keyWaiting() override { return s_.keyWaiting(); }
  Key readCommandKey() override;
  bool confirmFinish() override;
  bool confirmYesNo(const char* promptSjis) override;
  bool blinkPhaseOn() override { return s_.blinkPhaseOn(); }

 private:
  ui::TextScreen& s_;
  ui::Window window_;
  ui::ListCursor grid_;
  // True from openWindow to closeWindow; the destructor reads it to decide whether a window is
  // left to close.
  bool open_ = false;
};

}  // namespace dimoria::control
