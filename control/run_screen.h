// The internal-clock run screen: the operator's desk during a show. Shows
// all 16 players, the current, next and following cue of the selected
// program, the show clock and the wall clock, and a grid of output levels
// (300 control channels or 512 DMX channels). Its loop is the only place
// where cue programs advance.
#pragma once

#include <cstdint>
#include <functional>

#include "control/contact_firing.h"
#include "control/cue_runner.h"
#include "ui/text_piece.h"
#include "engine/engine.h"
#include "platform/system/clock.h"

namespace dimoria::control {

using ui::TextPiece;
using ui::TextPieces;

// What the run screen needs of the UI toolkit; positions are inside the
// window, 1-based, column first.
class RunScreenUi {
 public:
  struct Key {
    std::uint16_t code = 0;
    int shift = 0;  // shiftState: 1 for Shift alone
  };
  virtual ~RunScreenUi() = default;
  // The window "内部クロック実行" (columns 3 to 78, rows 1 to 23, colours 10
  // on 8) with the run screen's menu bar.
  virtual void openWindow() = 0;
  virtual void closeWindow() = 0;
  virtual void put(int x, int y, const TextPieces& pieces) = 0;
  // The level grid at (6, 7): 10 channels a row, 13 rows visible, `rows`
  // rows of `channels` cells, its cursor active.
  virtual void buildGrid(int rows, int channels) = 0;
  virtual void drawGrid(const data::Level* values) = 0;
  // The channel (0-based) under the grid's cursor, -1 when it shows none.
  virtual int gridChannel() = 0;
  // listKey on the grid.
  virtual void gridKey(std::uint16_t key) = 0;
  // keyWaiting; without a key it sleeps until a tick changes the screen
  // or the blink turns, so the loop does not spin.
  virtual bool keyWaiting() = 0;
  // readCommandKey (Alt+F10 toggles the hold inside it) and shiftState.
  virtual Key readCommandKey() = 0;
  virtual bool confirmFinish() = 0;
  virtual bool confirmYesNo(const char* promptSjis) = 0;
  virtual bool blinkPhaseOn() = 0;
};

// What outlives one visit: the level view (0 control, 1 DMX) and the pass
// counter that alternates the drawing work.
struct RunScreenMemory {
  int dmxView = 0;
  std::uint8_t passCounter = 0;
};

struct RunScreenContext {
  data::Show& show;
  engine::Engine& engine;
  CueRunner& runner;
  platform::Clock& clock;
  RunScreenUi& ui;
  ContactActions& contacts;
  RunScreenMemory& memory;
  const bool& debugKeys;
  // The one-line cue display of line `line` of half 0 as program p.
  std::function<TextPieces(int p, int line)> cueLine;
  std::function<void()> beepOk;
  // Writes the SystemSettings (with every program's run range) to ENV.
  std::function<void()> saveSettings;
  // The weekly-timer poll of each pass: when a timer line is due it starts
  // it (the program then runs on this screen). Empty until the weekly
  // timer is wired in.
  std::function<void()> pollWeeklyTimer;
};

constexpr int kEntryFromMenu = 0;
constexpr int kEntryStarted = 2;  // a contact input or timer line started a program

// Runs the screen until the operator leaves.
void runInternalClock(RunScreenContext& context, int entryMode);

// ---- Pieces of the screen, exposed for their tests ----

// The bar cell of a value (its low byte): the vertical level-bar glyph of
// value / 16. `role` 0 single, 1 first of a pair, 2 second of a pair.
TextPiece barCell(int value, int role, int bg);
// One row of the player table for player i, with n the selected program.
struct PlayerRow {
  std::int16_t mode;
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
// Full-width form of printable ASCII (putFullWidth).
std::string fullWidth(const std::string& ascii);

}  // namespace dimoria::control
