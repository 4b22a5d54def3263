// A cursor over a list or a grid of cells that scrolls by pages, and the
// painter of channel grids (levels, attributes, limits, patch entries).
#pragma once

#include <cstdint>

#include "ui/text_screen.h"
#include "ui/window.h"

namespace dimoria::ui {

struct ListCursor {
  Window* window = nullptr;
  std::int16_t cols = 1;
  std::int16_t pageRows = 1;
  std::int16_t rows = 0;
  std::int16_t items = 0;
  std::int16_t col = 0;
  std::int16_t row = 0;  // inside the visible page
  std::int16_t top = 0;  // first visible row
  std::int16_t direction = 0;
  std::int16_t active = 0;
  std::int16_t cellFormat = 0;
  std::int16_t cellWidth = 3;
  std::int16_t originX = 1, originY = 1;
};

ListCursor createListCursor(Window& w, int originX, int originY, int cols, int pageRows, int rows,
                            int items);
inline void destroyListCursor(ListCursor& c) { c.window = nullptr; }

// 1 when the key is one of the cursor keys (Right, Left, Down, Up, PgDn,
// PgUp, Home, End, ctrl+A, ctrl+F) and the cursor is active, else 0.
int listKey(ListCursor& c, std::uint16_t key);
int listIndex(const ListCursor& c);
void listGoToRow(ListCursor& c, int r);
void listGoToLastRow(ListCursor& c);

// The single moves, as the keys perform them.
void listRight(ListCursor& c);
void listLeft(ListCursor& c);
void listDown(ListCursor& c);
void listUp(ListCursor& c);
void listPageDown(ListCursor& c);
void listPageUp(ListCursor& c);
void listHome(ListCursor& c);
void listEnd(ListCursor& c);
void listLineStart(ListCursor& c);
void listLineEnd(ListCursor& c);

// values: bytes (wide false) or signed 16-bit values (wide true), from index 0.
void drawLevelGrid(TextScreen& s, ListCursor& c, const void* values, bool wide);

}  // namespace dimoria::ui
