// A screen of code page 932 text, level bars, frame pieces and colours
// drawn through the ncurses terminal and changed a few cells at a time,
// for terminal_e2e.sh: it compares each step as the terminal shows it with
// the same cells drawn anew in full. Keys: n the next step, r a full
// redraw (as after a resize), q ends. Row 25 reads "step=S redraw=R".
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/terminal/ncurses_terminal.h"
#include "platform/text/sjis.h"

namespace {

using namespace dimoria::platform;

// A small fixed generator: every run makes the same steps.
struct Steps {
  std::uint32_t state = 12345;
  std::uint32_t next(std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  }
};

// Bytes that make and break double-byte pairs: lead bytes, bytes that
// are trail bytes or half-width kana, the bar and tile leads, frame
// pieces, blanks and letters.
const std::uint8_t kBytes[] = {0x82, 0x88, 0x93, 0xE0, 0xF0, 0x40, 0x60, 0x9F, 0xA0, 0xB1,
                               0xC6, 0x20, 0x20, 0x00, 0x05, 0x06, 0x41, 0x7E, 0x14, 0x7F};

void put(Cells& cells, int x, int y, const std::string& bytes, std::uint8_t attr) {
  for (std::size_t i = 0; i < bytes.size() && x + static_cast<int>(i) < kColumns; ++i)
    cells[static_cast<std::size_t>(y * kColumns + x) + i] = {static_cast<std::uint8_t>(bytes[i]),
                                                             attr};
}

void mark(Cells& cells, int step, int redraws) {
  char text[kColumns + 1];
  std::snprintf(text, sizeof text, "step=%d redraw=%d", step, redraws);
  put(cells, 0, kRows - 1, std::string(kColumns, ' '), 0x07);
  put(cells, 0, kRows - 1, text, 0x07);
}

}  // namespace

int main() {
  std::string error;
  auto terminal = NcursesTerminal::open(error);
  if (!terminal) {
    std::fprintf(stderr, "redraw_check: %s\n", error.c_str());
    return 2;
  }
  Cells cells{};
  for (int y = 0; y < kRows - 1; ++y) {
    const auto attr = static_cast<std::uint8_t>((y % 8) << 4 | (15 - y % 16));
    put(cells, 0, y, std::string(kColumns, ' '), attr);
    put(cells, y % 3, y, sjis("照明卓の画面 ｼｰﾝ 一回 繰返し ") + "\xF0\x43\xF0\x47 \x05\x06", attr);
    put(cells, 50, y, "\xF0\x60\xF0\x60\xF0\x60", 0x01);
  }
  Steps steps;
  int step = 0;
  int redraws = 0;
  mark(cells, step, redraws);
  terminal->present(cells);
  for (;;) {
    const auto key = terminal->readKey(-1);
    if (!key) continue;
    const int ch = key->word & 0xFF;
    if (ch == 'q') break;
    if (ch == 'n') {
      const int changes = 1 + static_cast<int>(steps.next(6));
      for (int i = 0; i < changes; ++i) {
        const int x = static_cast<int>(steps.next(kColumns));
        const int y = static_cast<int>(steps.next(kRows - 1));
        Cell& cell = cells[static_cast<std::size_t>(y * kColumns + x)];
        const auto attr = static_cast<std::uint8_t>(steps.next(256));
        switch (steps.next(3)) {
          case 0: cell.attr = attr; break;  // colours only
          case 1: cell = {kBytes[steps.next(sizeof kBytes)], attr}; break;
          default: put(cells, x, y, sjis("灯"), attr); break;  // a pair, maybe over another
        }
      }
      mark(cells, ++step, redraws);
      terminal->present(cells);
    } else if (ch == 'r') {
      // Drawn in full, as after a resize, before the mark changes.
      std::raise(SIGWINCH);
      terminal->keyWaiting(0);
      mark(cells, step, ++redraws);
      terminal->present(cells);
    }
  }
  return 0;
}
