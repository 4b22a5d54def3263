/*
 * Builds a pop-up menu item by item, enlarging its window to fit, then runs it through runKeys
 * until an item is chosen or the list is left. createPickList must come first, since it clears the
 * counts and tables that addPickItem appends to. runPickList draws from those same tables and
 * returns an index into them.
 */
#include "ui/pick_list.h"

#include <cstring>

#include "platform/text/sjis.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace dimoria::ui {
namespace {

constexpr int kMaxItems = 59;

void redraw(TextScreen& s, PickList& p) {
  drawMenuBar(s);
  Window& w = p.window;
  selectWindow(s, w);
  const int textWidth = w.right - w.left - 6;
  for (int line = 0; line < p.cursor.pageRows; ++line) {
    const int i = p.cursor.top + line;
    s.gotoXY(1, line + 1);
    s.setBackground(w.bodyColour);
    if (i >= p.count) {
      s.putSpaces(w.right - w.left - 2);
      continue;
    }
    if (std::strcmp(p.texts[i], "-") == 0) {
      s.setForeground(kBlack);
      s.putString(platform::sjis("─────────────────"));
      continue;
    }
    if (p.hotkeys[i]) {
      s.setForeground(kLightCyan);
      s.print("[%c] ", p.hotkeys[i]);
    } else {
      s.putSpaces(4);
    }
    s.setForeground(kWhite);
    if (i == listIndex(p.cursor)) {
      s.setForeground(kBlack);
      s.setBackground(s.scheme.selectionColour);
    }
    // Pads and cuts to the same width, so a short item leaves nothing of a longer one drawn on
    // that row before scrolling.
    s.print("%-*.*s", textWidth, textWidth, p.texts[i]);
    s.setBackground(w.bodyColour);
  }
}

bool isSeparator(const PickList& p, int i) {
  return i >= 0 && i < p.count && std::strcmp(p.texts[i], "-") == 0;
}

}  // namespace

void createPickList(PickList& p, Window* owner, std::string_view title, int left, int top) {
  p.owner = owner;
  p.count = 0;
  p.hotkeyCount = 0;
  std::memset(p.texts, 0, sizeof p.texts);
  std::memset(p.hotkeys, 0, sizeof p.hotkeys);
  // pickFrameColour 10 and pickBodyColour 6 of the colour scheme.
  p.window = createWindow(title, kFrameLine | kShadowByColour, left, top, left + 36, top + 4,
                          kLightGreen, kBrown);
  p.cursor = createListCursor(p.window, 1, 1, 1, 1, 0, 0);
}

int addPickItem(PickList& p, std::string_view text) {
  if (text.empty() || p.count >= kMaxItems) return -1;
  auto tab = text.find('\t');
  if (tab != std::string_view::npos) text = text.substr(0, tab);
  if (text.size() > 79) {
    std::size_t n = 79;
    // The last byte kept may be the first half of a two-byte character; it is then dropped too,
    // storing 78 bytes instead of half a character.
    if (byteTypeAt(text, n - 1) == 1) --n;
    text = text.substr(0, n);
  }
  std::memcpy(p.texts[p.count], text.data(), text.size());
  p.texts[p.count][text.size()] = '\0';
  if (text.empty() || text[0] != '-') {
    // Counts hotkeys, not items, so separators use none up: 0 gives '1', 8 gives '9', 9 gives '0',
    // 10 gives 'A', 35 gives 'Z'. Later items keep 0, which means no hotkey.
    const int n = p.hotkeyCount;
    if (n <= 9) {
      p.hotkeys[p.count] = static_cast<std::uint8_t>('0' + (n + 1) % 10);
    } else if (n <= 35) {
      p.hotkeys[p.count] = static_cast<std::uint8_t>('A' + n - 10);
    }
    ++p.hotkeyCount;
  }
  ++p.count;
  p.cursor.rows = p.count;
  p.cursor.items = p.count;
  Window& w = p.window;
  const int len = static_cast<int>(text.size());
  // The 6 matches the margin redraw subtracts for its text width. With left at 11 and 40 bytes,
  // right becomes 57 and is rounded up to 58.
  if (w.right - w.left < len + 6) {
    int right = w.left + len + 6;
    if (right % 2) ++right;
    w.right = static_cast<std::int16_t>(right);
  }
  // The window stops growing once bottom reaches 22; further items are then reached by scrolling.
  if (w.bottom - w.top < p.count + 2 && w.bottom < 22) ++w.bottom;
  if (w.bottom - w.top > p.cursor.pageRows + 1) ++p.cursor.pageRows;
  return p.count - 1;
}

int runPickList(TextScreen& s, PickList& p, int initial) {
  if (p.owner) drawWindowInactive(s, *p.owner);
  if (initial < 0 || initial >= p.count) initial = 0;
  drawWindow(s, p.window);
  listGoToRow(p.cursor, initial);
  p.cursor.active = 1;
  int result = -1;
  runKeys(
      s, [&] { redraw(s, p); },
      [&](std::uint16_t key) {
        if (listKey(p.cursor, key)) {
          // A separator is stepped over in the direction the cursor was moving.
          if (isSeparator(p, listIndex(p.cursor))) {
            if (p.cursor.direction == 1) {
              listDown(p.cursor);
            } else {
              listUp(p.cursor);
            }
          }
          return true;
        }
        int chosen;
        if (key == kKeyEsc) {
          result = -1;
          return false;
        }
        if (key == kKeyEnter) {
          chosen = listIndex(p.cursor);
        } else {
          int c = key & 0xFF;
          if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
          int match = -1;
          // A c of 0 is not looked up, as it would match items without a hotkey.
          for (int i = 0; c != 0 && i < p.count; ++i)
            if (p.hotkeys[i] == c) {
              match = i;
              break;
            }
          // A key that matches no hotkey closes the list just as Esc does.
          if (match < 0) {
            result = -1;
            return false;
          }
          listGoToRow(p.cursor, match);
          chosen = match;
          // Returning false ends the loop without another draw, so the chosen row is highlighted
          // here and stays visible during the pause.
          redraw(s, p);
          s.pauseMs(300);
        }
        if (chosen < 0 || chosen >= p.count) {
          s.beepError();
          return true;
        }
        result = chosen;
        return false;
      },
      Screen::Keys::Raw);
  drawWindowInactive(s, p.window);
  return result;
}

void destroyPickList(TextScreen& s, PickList& p) {
  destroyListCursor(p.cursor);
  destroyWindow(s, p.window);
}

}  // namespace dimoria::ui
