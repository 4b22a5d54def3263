/*
 * Drives a Screen through its hooks in a fixed order; runKeys wraps two callbacks in a HookScreen
 * so that small loops share it.
 */
#include "ui/screen.h"

#include "ui/text_screen.h"

namespace dimoria::ui {

void runScreen(TextScreen& text, Screen& screen) {
  screen.open();
  for (;;) {
    screen.pass();
    // A screen that finishes in its pass is closed without another draw or key.
    if (screen.finished()) break;
    screen.draw();
    // The wait timed out without a key, so the screen gets another pass and draw.
    if (!text.keyWaiting()) continue;
    const std::uint16_t key =
        screen.keys() == Screen::Keys::Raw ? text.readKey() : text.readCommandKey();
    if (!screen.key(key) || screen.finished()) break;
  }
  screen.close();
}

namespace {

class HookScreen : public Screen {
 public:
  HookScreen(const std::function<void()>& draw, const std::function<bool(std::uint16_t)>& key,
             Keys keys)
      : draw_(draw), key_(key), keys_(keys) {}
  Keys keys() const override { return keys_; }
  void open() override {}
  bool key(std::uint16_t key) override { return key_(key); }
  void draw() override {
    if (draw_) draw_();
  }

 private:
  // References to the caller's functions, which must outlive the screen; runKeys keeps it only for
  // its own call.
  const std::function<void()>& draw_;
  const std::function<bool(std::uint16_t)>& key_;
  Keys keys_;
};

}  // namespace

void runKeys(TextScreen& text, const std::function<void()>& draw,
             const std::function<bool(std::uint16_t)>& key, Screen::Keys keys) {
  HookScreen screen(draw, key, keys);
  runScreen(text, screen);
}

}  // namespace dimoria::ui
