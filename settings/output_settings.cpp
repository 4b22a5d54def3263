/*
 * Runs the patch, attribute and limit screens as one grid loop, where a Grid value selects the
 * layout, the table shown, the key handler and the file to save. Each key first goes to the list
 * cursor, then to Esc and Tab, and only then to the grid's own handler, which changes the show's
 * tables while holding the gate. A key also marks the screen for repainting, and the next draw
 * call paints it. Closing saves the table before the window is destroyed.
 */
#include "settings/output_settings.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "data/patch.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/window.h"
#include "ui/save_failure.h"
#include "ui/screen.h"

namespace dimoria::settings {

using platform::sjis;

namespace {

enum class Grid { Patch, Attributes, Limits };

// Grid cell formats of the list painter.
constexpr int kCellAttribute = 2;
constexpr int kCellLimit = 3;
constexpr int kCellPatch = 4;

// Row count times cells per row must cover the items: 52 rows of 10 give 520 places for the 512
// DMX channels, and 15 rows of 20 give exactly 300 control channels. The texts are UTF-8 and are
// converted when they are drawn.
struct GridForm {
  const char* title;
  int right;  // the windows run from column 5, rows 2 to 23
  int cellsPerRow, rows, items;
  int cellFormat, cellWidth;
  const char* readout;
  int readoutFromRight;
  const char* menuBar;
};

// The forms are static, so the reference kept in GridScreen stays valid for the whole run.
const GridForm& formOf(Grid grid) {
  static const GridForm kPatch{
      "パッチの設定", 52, 10,          52, data::kDmxChannels,
      kCellPatch,     3,  "出力 ch.:", 16, "ﾁｪｯｸON|ﾁｪｯｸOF|常時ON| 解除|スルー|$全解除"};
  static const GridForm kAttributes{"チャンネル属性の設定",
                                    72,
                                    20,
                                    15,
                                    data::kControlChannels,
                                    kCellAttribute,
                                    2,
                                    "ｺﾝﾄﾛｰﾙ ch.:",
                                    17,
                                    "クロス|カット"};
  static const GridForm kLimits{"DMX512出力チャンネルの上限設定",
                                52,
                                10,
                                52,
                                data::kDmxChannels,
                                kCellLimit,
                                3,
                                "出力 ch.:",
                                16,
                                "100％|９０％|８０％|７０％|６０％|５０％|$全解除"};
  switch (grid) {
    case Grid::Patch: return kPatch;
    case Grid::Attributes: return kAttributes;
    default: return kLimits;
  }
}

constexpr int kGridX = 6;
constexpr int kGridY = 4;
constexpr int kVisibleRows = 15;

struct GridScreen {
  control::ScreenServices& s;
  Grid grid;
  const GridForm& form;
  ui::Window window;
  ui::ListCursor cursor;
};

// The patch grid shows the live table, not the stored one, so a channel being checked is visible
// as such. The element types differ, hence the untyped pointer; the cursor's cell format has to
// match the table returned here.
const void* cellValues(const GridScreen& g) {
  switch (g.grid) {
    case Grid::Patch: return g.s.show.livePatch;
    case Grid::Attributes: return g.s.show.attributes.attribute;
    default: return g.s.show.limits.limit;
  }
}

void drawGridScreen(GridScreen& g) {
  ui::TextScreen& t = g.s.screen;
  // The painter draws the window again when it is not current (at the
  // start, and after the help window took its place).
  const bool fresh = g.window.isCurrent == 0;
  // The window's state was read before this call, because painting makes the window current and
  // the label below would then never be drawn.
  ui::drawLevelGrid(t, g.cursor, cellValues(g), g.grid == Grid::Patch);
  const int width = g.window.right - g.window.left + 1;
  if (fresh) {
    t.gotoXY(width - g.form.readoutFromRight, 1);
    t.setForeground(ui::kLightCyan);
    t.putString(sjis(g.form.readout));
    if (g.grid == Grid::Attributes) {
      ui::showMessage(t, g.window, sjis("XF=ｸﾛｽ･ﾌｪｰﾄﾞ･ﾓｰﾄﾞ/ CC=ｶｯﾄ･ﾁｪﾝｼﾞ･ﾓｰﾄﾞ"));
    }
  }
  // The channel number is written on every draw since the cursor may have moved; three fixed
  // places overwrite the old number completely.
  t.gotoXY(width - 5, 1);
  t.setForeground(ui::kYellow);
  t.print("%3d", ui::listIndex(g.cursor) + 1);
  ui::drawMenuBarAndStatus(t, sjis(g.form.menuBar));
  ui::selectWindow(t, g.window);
}

// A number typed into the cursor's cell, starting with `digit`.
std::optional<int> editCell(GridScreen& g, char digit, int min, int max) {
  // The digit that opened the editor has already been taken from the keyboard, so it is put into
  // the buffer as the first character.
  std::string buffer(1, digit);
  // A cell takes four columns, three digits and a gap. That fits the patch and limit grids, the
  // only callers; attribute cells are two wide.
  const int x = g.cursor.originX + g.cursor.col * 4;
  const int y = g.cursor.originY + g.cursor.row;
  if (!ui::editField(g.s.screen, g.window, buffer, x, y, ui::FieldKind::Decimal, 3, min, max))
    return std::nullopt;
  const std::optional<std::int32_t> value = ui::decimalValue(buffer);
  if (!value) return std::nullopt;
  return *value;
}

// Both copies of one patch entry; the tick reads the live one.
void setPatch(GridScreen& g, int c, std::int16_t value, bool storedToo) {
  // One hold covers both writes. With storedToo false only the live entry changes, which keeps the
  // old channel in the stored table for F2 and for leaving.
  platform::GateHold hold(g.s.show.gate);
  g.s.show.livePatch[c] = value;
  if (storedToo) g.s.show.patch.patch[c] = value;
}

void patchKey(GridScreen& g, std::uint16_t key) {
  data::Show& show = g.s.show;
  const int c = ui::listIndex(g.cursor);
  const char ch = static_cast<char>(key & 0xFF);
  if (key == ui::fKey(1)) {
    // Checking and ending a check leave the cursor in place, so F2 can follow F1 on the same
    // channel; F3, F4 and a typed number move on to the next.
    setPatch(g, c, data::kPatchTest, false);
  } else if (key == ui::fKey(2)) {
    setPatch(g, c, show.patch.patch[c], false);
  } else if (key == ui::fKey(3)) {
    setPatch(g, c, data::kPatchFull, true);
    ui::listRight(g.cursor);
  } else if (key == ui::fKey(4)) {
    setPatch(g, c, data::kPatchNone, true);
    ui::listRight(g.cursor);
  } else if (key == ui::fKey(5)) {
    if (ui::confirmYesNo(g.s.screen, g.window, sjis("スルーパッチをしてもいいですか ? ")) == 1) {
      data::patchOneToOne(show);
    }
  } else if (key == ui::fKey(7)) {
    if (ui::confirmYesNo(g.s.screen, g.window, sjis("全パッチを解除してもいいですか ? ")) == 1) {
      data::patchClear(show);
    }
  } else if (ch >= '0' && ch <= '9') {
    if (const auto value = editCell(g, ch, 1, data::kControlChannels)) {
      // Control channels are typed from 1 and stored from 0, so 300 becomes 299. The lower bound
      // of 1 matters: 0 would turn into -1, which means unpatched.
      setPatch(g, c, static_cast<std::int16_t>(*value - 1), true);
      ui::listRight(g.cursor);
    }
  }
}

void attributeKey(GridScreen& g, std::uint16_t key) {
  const int c = ui::listIndex(g.cursor);
  if (key != ui::fKey(1) && key != ui::fKey(2)) return;
  {
    platform::GateHold hold(g.s.show.gate);
    g.s.show.attributes.attribute[c] = key == ui::fKey(1) ? 0 : 1;
  }
  // The block above has ended, so the gate is already released when the cursor moves.
  ui::listRight(g.cursor);
}

void setLimit(GridScreen& g, int c, int value) {
  platform::GateHold hold(g.s.show.gate);
  // The value must lie in 0 to 255, as the percent table and the editor's bounds ensure.
  g.s.show.limits.limit[c] = static_cast<data::Level>(value);
}

void limitKey(GridScreen& g, std::uint16_t key) {
  // F1 to F6: 100 % down to 50 % of 255, rounded.
  static constexpr int kPercentLimits[6] = {255, 230, 204, 179, 153, 128};
  const int c = ui::listIndex(g.cursor);
  const char ch = static_cast<char>(key & 0xFF);
  if (key >= ui::fKey(1) && key <= ui::fKey(6)) {
    // The function key's number is in the high byte of its code, so the difference from F1 is the
    // table index: F4 gives 3 and therefore 179, which is 178.5 rounded up.
    setLimit(g, c, kPercentLimits[(key >> 8) - (ui::fKey(1) >> 8)]);
    ui::listRight(g.cursor);
  } else if (key == ui::fKey(8)) {
    if (ui::confirmYesNo(g.s.screen, g.window, sjis("全ての出力制限を解除しますか?")) == 1) {
      platform::GateHold hold(g.s.show.gate);
      std::memset(g.s.show.limits.limit, 255, sizeof g.s.show.limits.limit);
    }
  } else if (ch >= '0' && ch <= '9') {
    if (const auto value = editCell(g, ch, 0, 255)) {
      setLimit(g, c, *value);
      ui::listRight(g.cursor);
    }
  }
}

void leave(GridScreen& g) {
  data::Show& show = g.s.show;
  switch (g.grid) {
    case Grid::Patch: {
      // Every check ends: the live patch is the stored one again.
      platform::GateHold hold(show.gate);
      // The inner braces release the gate before the file is saved, so it is not held during the
      // write.
      std::memcpy(show.livePatch, show.patch.patch, sizeof show.livePatch);
    }
      if (!g.s.files.savePatch()) ui::showSaveFailure(g.s.screen, g.s.files.files());
      break;
    case Grid::Attributes:
      if (!g.s.files.saveAttributes()) ui::showSaveFailure(g.s.screen, g.s.files.files());
      break;
    case Grid::Limits:
      if (!g.s.files.saveLimits()) ui::showSaveFailure(g.s.screen, g.s.files.files());
      break;
  }
}

// One of the three grids on the screen loop, drawn after each key.
class GridLoop : public ui::Screen {
 public:
  // The cursor stays empty here because it is built from the finished window in open().
  GridLoop(control::ScreenServices& s, Grid grid)
      : g{s,
          grid,
          formOf(grid),
          ui::createWindow(sjis(formOf(grid).title), ui::kScreenWindow, 5, 2, formOf(grid).right,
                           23, ui::kLightGreen, ui::kDarkGrey),
          {}} {}

  void open() override {
    const GridForm& form = g.form;
    g.cursor = ui::createListCursor(g.window, kGridX, kGridY, form.cellsPerRow, kVisibleRows,
                                    form.rows, form.items);
    g.cursor.cellFormat = static_cast<std::int16_t>(form.cellFormat);
    g.cursor.cellWidth = static_cast<std::int16_t>(form.cellWidth);
    g.cursor.active = 1;
  }
  bool key(std::uint16_t key) override {
    ui::TextScreen& sc = g.s.screen;
    // Set before any return, so cursor moves, help and keys without effect are followed by a
    // repaint too.
    due_ = true;
    // The attribute grid keeps its XF/CC legend on the message line, and the legend is written
    // only with a fresh window, so it must not be cleared here.
    if (g.grid != Grid::Attributes) ui::clearMessage(sc, g.window);
    if (ui::listKey(g.cursor, key)) return true;
    if (key == ui::kKeyEsc) return false;
    if (key == ui::kKeyTab) {
      // The output limits have no help page.
      if (g.grid == Grid::Patch) ui::showHelp(sc, ui::kHelpPatch);
      if (g.grid == Grid::Attributes) ui::showHelp(sc, ui::kHelpChannelAttributes);
      return true;
    }
    switch (g.grid) {
      case Grid::Patch: patchKey(g, key); break;
      case Grid::Attributes: attributeKey(g, key); break;
      case Grid::Limits: limitKey(g, key); break;
    }
    return true;
  }
  void draw() override {
    if (!due_) return;
    due_ = false;
    drawGridScreen(g);
  }
  // Saving comes first so that a failure is reported while the grid's window still exists.
  void close() override {
    leave(g);
    ui::destroyListCursor(g.cursor);
    ui::destroyWindow(g.s.screen, g.window);
  }

 private:
  GridScreen g;
  // True at the start so that the grid is painted before the first key arrives.
  bool due_ = true;
};

void runGrid(control::ScreenServices& s, Grid grid) {
  GridLoop screen(s, grid);
  ui::runScreen(s.screen, screen);
}

}  // namespace

void editPatch(control::ScreenServices& s) { runGrid(s, Grid::Patch); }
void editChannelAttributes(control::ScreenServices& s) { runGrid(s, Grid::Attributes); }
void editOutputLimits(control::ScreenServices& s) { runGrid(s, Grid::Limits); }

}  // namespace dimoria::settings
