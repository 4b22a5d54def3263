// The internal-clock run screen: the operator's desk during a show. Shows
// all 16 players, the current, next and following cue of the selected
// program, the show clock and the wall clock, and a grid of output levels
// (300 control channels or 512 DMX channels). Its loop is the only place
// where cue programs advance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "control/screen_services.h"
#include "ui/list_cursor.h"
#include "ui/text_piece.h"
#include "ui/window.h"

namespace dimoria::control {

using ui::TextPiece;
using ui::TextPieces;

// What outlives one visit: the level view (0 control, 1 DMX).
struct RunScreenMemory {
  int dmxView = 0;
};

// How the run screen is entered: from the menu, or by a contact input or
// timer line that started a program.
enum RunEntry : int { kEntryFromMenu = 0, kEntryStarted = 2 };

// The desk the run screen and the cue test show: the player table, the
// current, next and following cue of one program, the show clock, the wall
// clock and the level grid in the kept view. Made, it has drawn its window
// and menu bar; closed (or destroyed), both are gone.
class RunDesk {
 public:
  RunDesk(ScreenServices& s, std::string_view title, std::uint16_t style,
          std::string_view menuLabels);
  ~RunDesk();
  RunDesk(const RunDesk&) = delete;
  RunDesk& operator=(const RunDesk&) = delete;

  // One drawing pass for program n: draws when a tick, a key or another
  // program made it due, and then only the fields whose values changed.
  void pass(int n);
  // A key came: the next pass draws, and what the show's data shows (the
  // cue rows) is made again, since the key may have changed it.
  void markDue();
  // Control levels <-> DMX output levels; the grid is built anew.
  void switchView();
  ui::ListCursor& grid();
  ui::Window& window();
  // With `inactive` the window is first drawn inactive.
  void close(bool inactive = false);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs the screen until the operator leaves.
void runInternalClock(ScreenServices& s, RunEntry entryMode);

// ---- Pieces of the screen, exposed for their tests ----

// The bar cell of a value (its low byte): the vertical level-bar glyph of
// value / 16. `role` 0 single, 1 first of a pair, 2 second of a pair.
TextPiece barCell(int value, int role, int bg);
// One row of the player table for player i, with n the selected program.
struct PlayerRow {
  std::int16_t mode;
  bool called;  // called run: "手" instead of the mode
  int state;
  std::string cueNumber;  // cueNumberText of currentLine; "" when none
  std::string sceneCell;  // four characters
  bool sceneFromCueLine;
  int fromWeight, toWeight;
  std::int16_t chase;
  int master, crossFromWeight, crossToWeight;
};
TextPieces playerRowPieces(int i, int n, const PlayerRow& row);
// The show time and status at (20, 4).
TextPieces showTimePieces(std::uint32_t tenths, int state, bool holdOn, bool blinkOn);
// The grand master as the run screens show it: "GM:nnn%" in white at full,
// in light red below.
TextPiece masterPiece(std::uint8_t level, int bg);
// Full-width form of printable ASCII (putFullWidth).
std::string fullWidth(const std::string& ascii);

}  // namespace dimoria::control
