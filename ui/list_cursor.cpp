/*
 * Moves a cursor over items laid out row by row in a grid, and paints such a grid in fixed-width
 * cells. The position is split into the first visible row, the row within the page and the column,
 * which listIndex joins into one item index. listKey maps keys to the moves, and the moves set
 * direction even when the cursor cannot go further. The painter leaves the position alone, so a
 * caller draws again after a move.
 */
#include "ui/list_cursor.h"

#include "data/level_text.h"
#include "ui/keys.h"

namespace dimoria::ui {
namespace {

using i16 = std::int16_t;

// Scrolls only from the last row of the page. It checks no end, so callers first make sure that a
// next row exists.
void rowDown(ListCursor& c) {
  if (c.row < c.pageRows - 1) {
    ++c.row;
  } else {
    ++c.top;
  }
}

void rowUp(ListCursor& c) {
  if (c.row >= 1) {
    --c.row;
  } else if (c.top > 0) {
    --c.top;
  }
}

}  // namespace

// Keeps a pointer to w, which must outlive its use through the cursor. cols is at least 1 because
// listDown takes a remainder by it. active stays 0, so listKey ignores keys until the caller sets
// it.
ListCursor createListCursor(Window& w, int originX, int originY, int cols, int pageRows, int rows,
                            int items) {
  ListCursor c;
  c.window = &w;
  c.originX = static_cast<i16>(originX);
  c.originY = static_cast<i16>(originY);
  c.cols = static_cast<i16>(cols < 1 ? 1 : cols);
  c.pageRows = static_cast<i16>(pageRows < 1 ? 1 : pageRows);
  c.rows = static_cast<i16>(rows);
  c.items = static_cast<i16>(items);
  return c;
}

int listIndex(const ListCursor& c) { return (c.top + c.row) * c.cols + c.col; }

void listRight(ListCursor& c) {
  if (listIndex(c) < c.items - 1) {
    if (c.col < c.cols - 1) {
      ++c.col;
    } else if (c.top + c.row < c.rows - 1) {
      c.col = 0;
      rowDown(c);
    }
  }
  c.direction = 1;
}

void listLeft(ListCursor& c) {
  if (listIndex(c) > 0) {
    if (c.col == 0) {
      // An index above 0 in column 0 means there is a row above, so rowUp does move.
      c.col = static_cast<i16>(c.cols - 1);
      rowUp(c);
    } else {
      --c.col;
    }
  }
  c.direction = -1;
}

void listDown(ListCursor& c) {
  const int r = c.top + c.row;
  // The next row must hold at least one item. If it is too short for the column, the cursor takes
  // its last item: with 300 items in 8 columns, row 36 column 6 would lead to 302, so col becomes
  // 300 % 8 - 1 = 3, item 299.
  if ((r + 1) * c.cols < c.items && r < c.rows - 1) {
    rowDown(c);
    if (listIndex(c) >= c.items) c.col = static_cast<i16>(c.items % c.cols - 1);
  }
  c.direction = 1;
}

void listUp(ListCursor& c) {
  rowUp(c);
  c.direction = -1;
}

void listPageDown(ListCursor& c) {
  // Single steps run to the bottom of the page before they scroll: from the top of a long list
  // with 15 page rows, 14 steps reach row 14 and the last one makes top 1.
  for (int i = 0; i < c.pageRows; ++i) listDown(c);
  c.direction = 1;
}

void listPageUp(ListCursor& c) {
  for (int i = 0; i < c.pageRows; ++i) listUp(c);
  c.direction = -1;
}

void listHome(ListCursor& c) {
  c.col = c.row = c.top = 0;
  c.direction = 1;
}

void listLineStart(ListCursor& c) {
  c.col = 0;
  c.direction = 0;
}

void listLineEnd(ListCursor& c) {
  // The count ends the walk on a short last row, where listRight stops before col reaches cols -
  // 1.
  for (int i = 0; i < c.cols && c.col < c.cols - 1; ++i) listRight(c);
  c.direction = 0;
}

void listEnd(ListCursor& c) {
  // Going down from the last row but one keeps both rows in view after a jump: 38 rows with 15 to
  // a page end at top 36, row 1.
  listGoToRow(c, c.rows < 2 ? 0 : c.rows - 2);
  listDown(c);
  listLineEnd(c);
  c.direction = -1;
}

void listGoToRow(ListCursor& c, int r) {
  if (r < 0 || r >= c.rows) return;
  // A row outside the page becomes its top row; the column is kept.
  if (r < c.top || r > c.top + c.pageRows - 1) c.top = static_cast<i16>(r);
  c.row = static_cast<i16>(r - c.top);
}

void listGoToLastRow(ListCursor& c) {
  listGoToRow(c, c.rows > 0 ? c.rows - 1 : 0);
  c.col = 0;
  c.direction = -1;
}

int listKey(ListCursor& c, std::uint16_t key) {
  if (!c.active) return 0;
  switch (key) {
    case kKeyRight: listRight(c); return 1;
    case kKeyLeft: listLeft(c); return 1;
    case kKeyDown: listDown(c); return 1;
    case kKeyUp: listUp(c); return 1;
    case kKeyPgDn: listPageDown(c); return 1;
    case kKeyPgUp: listPageUp(c); return 1;
    case kKeyHome: listHome(c); return 1;
    case kKeyEnd: listEnd(c); return 1;
    case kKeyCtrlA: listLineStart(c); return 1;
    case kKeyCtrlF: listLineEnd(c); return 1;
    default: return 0;
  }
}

void drawLevelGrid(TextScreen& s, ListCursor& c, const void* values, bool wide) {
  Window& w = *c.window;
  // Frame and header are painted only while the window is not current; otherwise just the rows are
  // redrawn.
  if (!w.isCurrent) {
    drawWindow(s, w);
    s.gotoXY(c.originX - 5, c.originY - 1);
    s.setBackground(kLightBlue);
    s.putSpaces(5);
    s.setForeground(kBlue);
    s.setBackground(kLightGrey);
    if (c.cellWidth == 3) s.putChar(' ');
    s.putString("+1 ");
    for (int d = 1; d < c.cols; ++d) {
      s.print("%*d ", static_cast<int>(c.cellWidth), d + 1);
      if (d == 9 && c.cols == 20) s.putChar(' ');
    }
  }
  selectWindow(s, w);
  const auto* bytes = static_cast<const std::uint8_t*>(values);
  const auto* words = static_cast<const std::int16_t*>(values);
  for (int r = 0; r < c.pageRows; ++r) {
    const int y = c.originY + r;
    s.gotoXY(c.originX - 5, y);
    s.setForeground(kBlack);
    s.setBackground(kLightGrey);
    // Row number plus header gives the one-based item: row 20 under 3 is item 23, index 22.
    s.print(" %3d ", (c.top + r) * c.cols);
    int x = c.originX;
    for (int d = 0; d < c.cols; ++d) {
      s.gotoXY(x, y);
      s.setForeground(kWhite);
      s.setBackground(w.bodyColour);
      const int i = (c.top + r) * c.cols + d;
      if (i < c.items) {
        const int v = wide ? words[i] : bytes[i];
        const bool cursor = c.active && c.col == d && c.row == r;
        if (cursor) s.setBackground(s.scheme.selectionColour);
        switch (c.cellFormat) {
          case 0: {
            const char* t = data::levelText(static_cast<std::uint8_t>(v));
            if (t[0] == '.') s.setForeground(kBlue);
            s.putString(t);
            break;
          }
          case 1:
            if (v == 0) {
              s.setForeground(kBlue);
              s.putString("...");
            } else {
              s.print("%3d", v);
            }
            break;
          case 2:
            if (v == 0) {
              s.putString("XF");
            } else if (v == 1) {
              s.setForeground(kLightRed);
              s.putString("CC");
            }
            break;
          case 3:
            // The order matters: 0 is first set to red and then to blue, while 255 stays white.
            if (v < 255) s.setForeground(kLightRed);
            if (v == 0) {
              s.setForeground(kBlue);
              s.putString("...");
            } else {
              s.print("%3d", v);
            }
            s.setForeground(kWhite);
            break;
          case 4:
            // Indices are shown one-based, so 0 prints as 1. The negative codes need wide values,
            // as a byte is never below 0.
            if (v >= 0 && v < 300) {
              s.print("%3d", v + 1);
            } else if (v == -100) {
              s.putString("FUL");
            } else if (v == -101) {
              if (!cursor) s.setBackground(kLightBlue);
              s.putString("CHK");
            } else if (v == -1) {
              s.setForeground(kBlue);
              s.putString("---");
            }
            break;
          default: break;
        }
      } else {
        // Blanks cells past the last item, so no old text remains there after scrolling.
        s.putSpaces(c.cellWidth);
      }
      x += c.cellWidth + 1;
      if (d == 9 && c.cols == 20) ++x;
    }
  }
  s.setBackground(w.bodyColour);
}

}  // namespace dimoria::ui
