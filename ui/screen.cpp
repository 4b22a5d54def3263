#include "ui/screen.h"

#include "ui/text_screen.h"

namespace dimoria::ui {

void runScreen(TextScreen& text, Screen& screen) {
  screen.open();
  for (;;) {
    screen.pass();
    if (screen.finished()) break;
    screen.draw();
    if (!text.keyWaiting()) continue;
    if (!screen.key(text.readCommandKey()) || screen.finished()) break;
  }
  screen.close();
}

namespace {

class HookScreen : public Screen {
 public:
  HookScreen(const std::function<void()>& draw, const std::function<bool(std::uint16_t)>& key)
      : draw_(draw), key_(key) {}
  void open() override {}
  bool key(std::uint16_t key) override { return key_(key); }
  void draw() override {
    if (draw_) draw_();
  }

 private:
  const std::function<void()>& draw_;
  const std::function<bool(std::uint16_t)>& key_;
};

}  // namespace

void runKeys(TextScreen& text, const std::function<void()>& draw,
             const std::function<bool(std::uint16_t)>& key) {
  HookScreen screen(draw, key);
  runScreen(text, screen);
}

}  // namespace dimoria::ui
