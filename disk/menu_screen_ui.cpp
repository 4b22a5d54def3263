/*
 * Carries out the menu dialogs with the ui functions on one text screen. At most one pick list
 * exists at a time: creating one removes its predecessor, running needs one, and destroying leaves
 * none. The other dialogs keep no state between calls.
 */
#include "disk/menu_screen_ui.h"

#include <charconv>

#include "ui/dialogs.h"
#include "ui/window.h"

namespace dimoria::disk {

TextScreenMenuUi::TextScreenMenuUi(ui::TextScreen& screen, std::function<void()> showTitle)
    : s_(screen), showTitle_(std::move(showTitle)) {}

// Takes a list that is still open off the screen, so the screen must still exist here.
TextScreenMenuUi::~TextScreenMenuUi() { destroyPickList(); }

void TextScreenMenuUi::createPickList(const std::string& title, int left, int top,
                                      const std::vector<std::string>& items) {
  destroyPickList();
  pick_ = std::make_unique<ui::PickList>();
  ui::createPickList(*pick_, nullptr, title, left, top);
  for (const std::string& item : items) ui::addPickItem(*pick_, item);
}

int TextScreenMenuUi::runPickList(int initial) {
  // Without a list the result is the same -1 as for no choice.
  if (!pick_) return -1;
  return ui::runPickList(s_, *pick_, initial);
}

void TextScreenMenuUi::destroyPickList() {
  if (!pick_) return;
  ui::destroyPickList(s_, *pick_);
  pick_.reset();
}

bool TextScreenMenuUi::messageBox(const std::string& text1, const std::string& text2, int mode) {
  return ui::messageBox(s_, text1, text2, mode) == 1;
}

bool TextScreenMenuUi::inputNumber(const std::string& heading, const std::string& prompt,
                                   int width, int min, int max, int& value) {
  std::string buffer;
  if (!ui::inputBox(s_, heading, prompt, buffer, "d", width, min, max)) return false;
  // std::from_chars does not skip blanks, so parsing starts at the first other character: "  42"
  // is read from index 2 and gives 42. A blank entry counts as no input.
  std::size_t start = buffer.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  int parsed = 0;
  const char* end = buffer.data() + buffer.size();
  const auto result = std::from_chars(buffer.data() + start, end, parsed);
  // Returns before the assignment, so a failed parse leaves the caller's value as it was.
  if (result.ec != std::errc{}) return false;
  value = parsed;
  return true;
}

void TextScreenMenuUi::drawMenuScreen(const std::string& menuBar, const std::string& status) {
  s_.paintDesktop();
  if (showTitle_) showTitle_();
  ui::drawMenuBarAndStatus(s_, menuBar);
  s_.resetTextWindow();
  s_.setBlackOn(2);
  s_.gotoXY(3, 23);
  s_.putString(status);
}

}  // namespace dimoria::disk
