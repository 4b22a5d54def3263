// A pop-up menu of up to 59 items with numbered hotkeys ('1'..'9', '0',
// 'A'..'Z'); items "-" are separators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/list_cursor.h"
#include "ui/text_screen.h"
#include "ui/window.h"

namespace dimoria::ui {

struct PickList {
  Window* owner = nullptr;
  Window window;
  ListCursor cursor;
  char texts[60][80] = {};
  std::uint8_t hotkeys[60] = {};
  std::int16_t count = 0;
  std::int16_t hotkeyCount = 0;
};

// The list is returned in place: a PickList holds its own window, which
// the cursor refers to.
void createPickList(PickList& p, Window* owner, std::string_view title, int left, int top);
// The item's index, or -1 for an empty text or a full list (59 items).
int addPickItem(PickList& p, std::string_view text);
// The chosen index, or -1.
int runPickList(TextScreen& s, PickList& p, int initial);
void destroyPickList(TextScreen& s, PickList& p);

}  // namespace dimoria::ui
