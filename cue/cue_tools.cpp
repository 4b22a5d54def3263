/*
 * Carries out the editor's commands on the program in half 0 of the cue buffer: undo, time shifts,
 * sorting and capture, cue numbers, content moves, blocks and searches. Start times are tenths of
 * a second. Cue numbers live in a separate table indexed by line, so they move only with the
 * routines that are given both. Edits end in changed(), which asks for a redraw and records the
 * one kind of edit that undo can reverse; the reversal reads the snapshot, which has to date from
 * before the edit. Half 1 keeps the copy of a marked block until it is pasted.
 */
#include "cue/cue_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cue/cue_buffer.h"
#include "data/cue_line.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/window.h"
#include "ui/screen.h"

namespace dimoria::cue {

using platform::sjis;

namespace {

// 24 * 60 * 60 * 10, an exclusive limit: the last valid start time is 863999, which is 23:59:59:9.
constexpr std::int32_t kDayTenths = 864000;
// The message line of the editor window and the start-time column on it.
constexpr int kMessageRow = 20;
constexpr int kTimeColumn = 9;

data::CueProgram& half0(FieldContext& c) { return c.s.show.cueBuffer.halves[0]; }
data::CueProgram& half1(FieldContext& c) { return c.s.show.cueBuffer.halves[1]; }
std::uint16_t& numberAt(FieldContext& c, int i) { return c.s.show.cueNumbers.numbers[c.p][i]; }
BlockSelection& block(FieldContext& c) { return c.s.memory.get<CueViewState>().block; }
int length(FieldContext& c) { return data::programLength(half0(c)); }
bool lineEmpty(FieldContext& c) { return c.cueLine().type == data::CueEmpty; }

// Whatever kind is passed replaces the one before, so undo reaches back one edit at most.
// kUndoNone is for edits that touch more than the snapshot's single line can bring back.
void changed(FieldContext& c, UndoKind kind) {
  c.undoKind = kind;
  c.fullRedraw = true;
}

// Line `to` takes the content of line `from` and keeps its own start time.
void moveContent(data::CueProgram& lines, int from, int to) {
  // Because times stay with their positions, a run of these moves slides the cues along a fixed
  // time grid. The caller picks the order: upwards from the bottom when moving down, downwards
  // from the top when moving up, or a line is overwritten before it is read.
  const std::int32_t keep = lines.lines[to].startTime;
  lines.lines[to] = lines.lines[from];
  lines.lines[to].startTime = keep;
}

// Only the type, time and flags are reset; the body keeps its old bytes, so code must look at the
// type before it reads the body.
void makeEmpty(data::CueLine& line) {
  line.type = data::CueEmpty;
  line.startTime = 0;
  line.stateFlags = 0;
}

void clearMessageLine(FieldContext& c) { ui::clearMessage(c.s.screen, c.window); }

// The text cursor stays behind the printed text, and callers count on that: they go on with
// putString or drawTimeParts, or pass an empty text just to set the place and the colours.
void printAt(FieldContext& c, int x, int y, int colour, const std::string& text) {
  ui::TextScreen& sc = c.s.screen;
  ui::selectWindow(sc, c.window);
  sc.gotoXY(x, y);
  sc.setForeground(colour);
  sc.setBackground(c.window.bodyColour);
  sc.putString(text);
}

// For example 01:02:03:4 gives 36000 + 1200 + 30 + 4 = 37234.
std::int32_t tenthsOf(const platform::ClockReading& t) {
  return t.hour * 36000 + t.minute * 600 + t.second * 10 + t.tenth;
}

// The four parts form a ring. Left adds 3 rather than taking 1 away, so part 0 goes to 3 without a
// negative remainder.
int cyclePart(int part, std::uint16_t key) {
  return key == ui::kKeyLeft ? (part + 3) % 4 : (part + 1) % 4;
}

// Tests the low byte alone, the same byte the callers then place in the edit buffer as the first
// digit typed.
bool isDigitKey(std::uint16_t key) {
  const char ch = static_cast<char>(key & 0xFF);
  return ch >= '0' && ch <= '9';
}

void drawEditor(FieldContext& c) {
  if (c.drawScreen) c.drawScreen();
}

// The editor's moves off the lines the display mode dims.
void skipToSelected(FieldContext& c) {
  // The cursor is handed over as callbacks, so skipUnselected sees the line and direction as they
  // are after each step it makes, not as they were at the call.
  const std::int16_t mode = c.s.memory.get<CueViewState>().displayMode;
  CursorMoves moves{[&c] { return c.line(); },
                    [&c] { return static_cast<int>(c.cursor.direction); }, c.cursor.rows,
                    [&c](int direction) {
                      if (direction > 0) {
                        ui::listDown(c.cursor);
                      } else {
                        ui::listUp(c.cursor);
                      }
                    }};
  skipUnselected(half0(c), mode, moves);
}

}  // namespace

// ---- undo -------------------------------------------------------------------

void takeUndoSnapshot(FieldContext& c) {
  UndoSnapshot& u = c.s.memory.get<UndoSnapshot>();
  u.program = c.p;
  // The cursor can stand outside the table's last index, so the line is clamped before it is used
  // as one.
  u.line = std::clamp(c.line(), 0, data::kProgramLines - 1);
  u.copy = c.s.show.cueBuffer.halves[0].lines[u.line];
  u.number = c.s.show.cueNumbers.numbers[c.p][u.line];
  const ui::ListCursor& k = c.cursor;
  u.cols = k.cols;
  u.pageRows = k.pageRows;
  u.rows = k.rows;
  u.items = k.items;
  u.col = k.col;
  u.row = k.row;
  u.top = k.top;
}

// Reverses the last edit from its kind and the snapshot, then puts the whole cursor back as it
// was. A snapshot of another program is refused, since its line index would hit unrelated cues.
// The kind ends as kUndoNone either way, so a second undo in a row only shows the error.
void undo(FieldContext& c) {
  const UndoSnapshot& u = c.s.memory.get<UndoSnapshot>();
  if (c.undoKind == kUndoNone || u.program != c.p) {
    ui::showErrorText(c.s.screen, c.window, sjis("これ以上戻せません"));
    c.undoKind = kUndoNone;
    return;
  }
  data::CueProgram& lines = half0(c);
  const int n = data::programLength(lines);
  switch (c.undoKind) {
    case kUndoField: lines.lines[u.line] = u.copy; break;
    case kUndoLineDeleted:
      // The gap has to be opened first; writing the copy straight away would overwrite the line
      // that moved up into this place.
      insertLine(lines, u.line);
      lines.lines[u.line] = u.copy;
      break;
    case kUndoLineInserted: deleteLine(lines, u.line); break;
    case kUndoContentDeleted:
      // The delete left a blank at the end, so n is still the length from before it. Going from
      // the bottom up, each content is read before its line is overwritten, and the blank is the
      // one that disappears.
      for (int i = n - 2; i >= u.line; --i) moveContent(lines, i, i + 1);
      lines.lines[u.line] = u.copy;
      break;
    case kUndoContentInserted:
      // Here n counts the line the insert added. The contents move back up from the top, and the
      // last line, now a duplicate, becomes empty.
      for (int i = u.line; i <= n - 2; ++i) moveContent(lines, i + 1, i);
      if (n > 0) makeEmpty(lines.lines[n - 1]);
      break;
    case kUndoDeletedWithNumber: {
      // The reverse of the delete: every line and number below moves back
      // down, even when the deleted line was the last one of the program.
      std::uint16_t* numbers = c.s.show.cueNumbers.numbers[u.program];
      for (int j = data::kProgramLines - 2; j >= u.line; --j) {
        lines.lines[j + 1] = lines.lines[j];
        numbers[j + 1] = numbers[j];
      }
      lines.lines[u.line] = u.copy;
      numbers[u.line] = u.number;
      break;
    }
    case kUndoCommaCue: deleteLineAndNumber(lines, c.s.show.cueNumbers, u.program, u.line); break;
    default: break;  // kUndoCursor: the cursor alone
  }
  ui::ListCursor& k = c.cursor;
  k.cols = u.cols;
  k.pageRows = u.pageRows;
  k.rows = u.rows;
  k.items = u.items;
  k.col = u.col;
  k.row = u.row;
  k.top = u.top;
  changed(c, kUndoNone);
}

// ---- times --------------------------------------------------------------------

void shiftTimes(FieldContext& c, int direction) {
  // Moves the start times from the cursor line to the end of the program by the amount entered,
  // later when direction is positive and earlier otherwise. Nothing is written until F5.
  ui::TextScreen& sc = c.s.screen;
  data::CueProgram& lines = half0(c);
  const int n = data::programLength(lines);
  const int line = c.line();
  ui::drawMenuBarAndStatus(sc, sjis("$$$$ 実行"));
  clearMessageLine(c);
  platform::ClockReading amount{};
  int part = 0;
  const auto draw = [&] {
    printAt(c, 8, c.cursor.originY + c.cursor.row, ui::kLightCyan,
            std::string(1, direction > 0 ? '\x11' : '\x1C'));
    // The label and its sign fill six columns from column 3, so the time parts drawn next begin at
    // kTimeColumn, where the digit editor expects them.
    printAt(c, 3, kMessageRow, ui::kLightCyan, sjis(" ｼﾌﾄ ") + (direction > 0 ? "+" : "-"));
    sc.setForeground(ui::kWhite);
    ui::drawTimeParts(sc, amount, false, part);
  };
  ui::runKeys(sc, draw, [&](std::uint16_t key) {
    if (key == ui::kKeyEsc) return false;
    if (key == ui::kKeyLeft || key == ui::kKeyRight) {
      part = cyclePart(part, key);
    } else if (isDigitKey(key)) {
      std::string buffer(1, static_cast<char>(key & 0xFF));
      if (ui::editTimePart(sc, c.window, buffer, kTimeColumn, kMessageRow, part, amount)) {
        ui::drawMenuBarAndStatus(sc, sjis("$$$$ 実行"));
      }
    } else if (key == ui::fKey(5)) {
      const std::int32_t by = tenthsOf(amount);
      // Every shifted line stays inside the day and not before the line
      // above the first one shifted; otherwise no time changes.
      bool fits = line < n;
      const std::int32_t previous = line > 0 ? lines.lines[line - 1].startTime : 0;
      // All lines are checked before one is changed, so a shift applies whole or not at all. With
      // the line above at 100 and the first line at 150, a shift of -60 gives 90 and is refused.
      // Only the first line is compared with its neighbour, since the distances between shifted
      // lines stay the same.
      for (int i = line; i < n && fits; ++i) {
        const std::int32_t t = lines.lines[i].startTime + (direction > 0 ? by : -by);
        if (t >= kDayTenths || t < 0 || (direction < 0 && i == line && t < previous)) fits = false;
      }
      if (fits) {
        for (int i = line; i < n; ++i) {
          const std::int32_t t = lines.lines[i].startTime;
          lines.lines[i].startTime = direction > 0 ? t + by : t - by;
        }
      } else if (line < n) {
        ui::showErrorText(sc, c.window, sjis("不正な時間です"));
      }
      printAt(c, 20, kMessageRow, ui::kWhite, sjis("完了"));
      sc.beepOk();
      sc.pauseMs(500);
      return false;
    }
    return true;
  });
  changed(c, kUndoNone);
}

// Stops at the first line that starts earlier than the one above it and leaves the cursor there.
// Equal times count as in order, and a program of fewer than two lines passes.
void checkTimeOrder(FieldContext& c) {
  data::CueProgram& lines = half0(c);
  const int n = data::programLength(lines);
  for (int j = 1; j < n; ++j) {
    if (lines.lines[j].startTime < lines.lines[j - 1].startTime) {
      ui::listGoToRow(c.cursor, j - 1);
      ui::listDown(c.cursor);
      ui::showErrorText(c.s.screen, c.window, sjis("不正な時間です"));
      return;
    }
  }
  ui::showMessage(c.s.screen, c.window, sjis("異常ありません   何かキーを押してください"));
  c.s.screen.beepOk();
  ui::runKeys(
      c.s.screen, nullptr, [](std::uint16_t) { return false; }, ui::Screen::Keys::Raw);
}

// Whole lines change places, but the cue numbers are not touched: each number stays at its
// position and so belongs to another cue after the sort.
void sortByTime(FieldContext& c) {
  if (ui::confirmYesNo(c.s.screen, c.window, sjis("時間ソートを行いますか ? ")) != 1) return;
  data::CueProgram& lines = half0(c);
  const int n = data::programLength(lines);
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (lines.lines[i].startTime > lines.lines[j].startTime)
        std::swap(lines.lines[i], lines.lines[j]);
    }
  }
  c.s.screen.beepOk();
  changed(c, kUndoNone);
}

// Stamps start times from a running clock. The time shown is the clock's ticks plus baseTime, or
// baseTime alone while paused. Before F5 baseTime follows the start time being typed, so Enter can
// also stamp that fixed time without a clock.
void captureTimes(FieldContext& c) {
  ui::TextScreen& sc = c.s.screen;
  engine::Player& player = c.s.engine.players[c.p];
  // sjis returns a reference, and `menu` keeps the address of such a string from one key to the
  // next, so these strings have to outlive the statement that asks for them.
  const std::string& startMenu = sjis("$$$$ 開始|$$$$ 暗転");
  ui::drawMenuBarAndStatus(sc, startMenu);
  clearMessageLine(c);
  {
    platform::GateHold hold(c.s.show.gate);
    player.baseTime = 0;
  }
  platform::ClockReading start{};
  int part = 0;
  bool started = false;
  bool redraw = true;
  const std::string* menu = &startMenu;
  printAt(c, kTimeColumn, kMessageRow, ui::kWhite, "00:00:00:0");
  sc.putString(sjis(" 開始時間を設定して下さい"));
  const auto draw = [&] {
    std::uint32_t shown = 0;
    if (started) {
      const std::uint32_t ticks = c.s.runner.readTenths(c.p);
      platform::GateHold hold(c.s.show.gate);
      shown = player.paused != 0 ? player.baseTime : ticks + player.baseTime;
      // The shown value is stored so that Enter and the pause take the time the operator saw, not
      // a later reading.
      player.showTime = shown;
    }
    if (started) {
      char text[16];
      // Takes the tenths apart again: 37234 gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3
      // seconds and 4 tenths.
      std::snprintf(text, sizeof text, "%02u:%02u:%02u:%01u", shown / 36000, shown / 600 % 60,
                    shown / 10 % 60, shown % 10);
      printAt(c, kTimeColumn, kMessageRow, ui::kWhite, text);
    } else if (redraw) {
      printAt(c, kTimeColumn, kMessageRow, ui::kWhite, "");
      ui::drawTimeParts(sc, start, false, part);
    }
    redraw = false;
  };
  ui::runKeys(sc, draw, [&](std::uint16_t key) {
    redraw = true;
    if (key == ui::kKeyEsc) return false;
    if (key == ui::kKeyLeft || key == ui::kKeyRight) {
      part = cyclePart(part, key);
    } else if (isDigitKey(key)) {
      std::string buffer(1, static_cast<char>(key & 0xFF));
      if (ui::editTimePart(sc, c.window, buffer, kTimeColumn, kMessageRow, part, start)) {
        platform::GateHold hold(c.s.show.gate);
        player.baseTime = static_cast<std::uint32_t>(tenthsOf(start));
      }
    } else if (key == ui::fKey(5)) {
      {
        platform::GateHold hold(c.s.show.gate);
        player.baseTime = static_cast<std::uint32_t>(tenthsOf(start));
        engine::startClock(player);
        player.paused = 0;
      }
      started = true;
      menu = &sjis("$$$$ 開始|$ 休止| 再開|$ 暗転");
      clearMessageLine(c);
      printAt(c, 21, kMessageRow, ui::kLightCyan, sjis("内部クロックの取り込中"));
    } else if (key == ui::fKey(7) && started) {
      platform::GateHold hold(c.s.show.gate);
      engine::stopClock(player);
      // The time reached moves into baseTime, which draw shows alone while paused: stopped at 125,
      // the display stays at 125. A second pause finds the same value and changes nothing.
      player.baseTime = player.showTime;
      player.paused = 1;
    } else if (key == ui::fKey(8) && started) {
      platform::GateHold hold(c.s.show.gate);
      if (player.paused != 0) {
        engine::startClock(player);
        player.paused = 0;
      }
    } else if (key == ui::kKeyEnter) {
      std::uint32_t t = 0;
      {
        platform::GateHold hold(c.s.show.gate);
        t = started ? player.showTime : player.baseTime;
      }
      data::CueLine& line = c.cueLine();
      // The running clock can pass midnight, so the stamp is held at 863999, the last tenth of the
      // day.
      line.startTime = static_cast<std::int32_t>(std::min<std::uint32_t>(t, kDayTenths - 1));
      if (line.type != data::CueEmpty) {
        // The look is seen while the times are taken.
        c.s.runner.fireLine(c.p, c.line());
      } else {
        line.type = data::CueBlank;
        // An empty line that gets a time becomes part of the program. The row count has to grow
        // before listDown, or the cursor could not reach the new first empty line.
        c.cursor.rows = static_cast<std::int16_t>(std::min(length(c) + 1, data::kProgramLines));
      }
      ui::listDown(c.cursor);
    } else if (key == ui::kKeyDown) {
      ui::listDown(c.cursor);
    } else if (key == ui::kKeyUp) {
      ui::listUp(c.cursor);
    } else if (key == ui::fKey(10)) {
      c.s.runner.blackoutAll();
    }
    // The cursor leaves unselected lines before the editor is drawn. The menu and the clock
    // message follow the drawing, because the editor writes over the message line.
    skipToSelected(c);
    c.fullRedraw = true;
    drawEditor(c);
    ui::drawMenuBarAndStatus(sc, *menu);
    if (started) printAt(c, 21, kMessageRow, ui::kLightCyan, sjis("内部クロックの取り込中"));
    return true;
  });
  {
    platform::GateHold hold(c.s.show.gate);
    engine::stopClock(player);
  }
  changed(c, kUndoNone);
}

// ---- cue numbers -------------------------------------------------------------

void renumberCues(FieldContext& c) {
  if (ui::confirmYesNo(c.s.screen, c.window, sjis("ｷｭｰのﾘﾅﾝﾊﾞｰを行いますか ? ")) != 1) return;
  for (int i = 0; i < data::kProgramLines; ++i)
    numberAt(c, i) = static_cast<std::uint16_t>((i + 1) * 10);
  c.s.screen.beepOk();
  changed(c, kUndoNone);
}

namespace {

// A new blank cue numbered `number` at the cursor line, with the lines and
// numbers from there moving down one. Refused when the program is full,
// since its last line would be lost.
bool insertNumberedBlank(FieldContext& c, std::uint16_t number, bool timeFromAbove) {
  if (length(c) >= data::kProgramLines) {
    ui::showErrorText(c.s.screen, c.window, sjis("最大行数を超過"));
    return false;
  }
  const int line = c.line();
  insertLineAndNumber(half0(c), c.s.show.cueNumbers, c.p, line);
  data::CueLine& l = half0(c).lines[line];
  l.type = data::CueBlank;
  if (timeFromAbove && line > 0) l.startTime = half0(c).lines[line - 1].startTime;
  numberAt(c, line) = number;
  changed(c, kUndoCommaCue);
  return true;
}

}  // namespace

void insertCommaCue(FieldContext& c) {
  const int line = c.line();
  if (lineEmpty(c) || line == 0) return;
  char preset[16];
  // Offers the whole part of the number above: 120 gives "  12.", and the operator adds the tenth.
  std::snprintf(preset, sizeof preset, "%4d.", numberAt(c, line - 1) / 10);
  std::string buffer = preset;
  if (!ui::editField(c.s.screen, c.window, buffer, c.cursor.originX,
                     c.cursor.originY + c.cursor.row, ui::FieldKind::Tenths, 6, 1, 99999)) {
    return;
  }
  // One decimal scales "12.5" to 125. Between neighbours 120 and 130 the numbers 121 to 129 pass;
  // an equal number is refused, so no duplicate arises.
  const std::int32_t w = *ui::scaledValue(buffer, 1);
  // A number the table cannot hold is out of range, not wrapped.
  if (w <= numberAt(c, line - 1) || w >= numberAt(c, line) || w > 0xFFFF) {
    ui::showRangeError(c.s.screen, c.window, 0);
    return;
  }
  insertNumberedBlank(c, static_cast<std::uint16_t>(w), true);
}

void enterCommaCue(FieldContext& c, std::int32_t tenths) {
  const int d = tenths;
  const int line = c.line();
  if (d <= 0 || d > 9) {
    ui::showRangeError(c.s.screen, c.window, 0);
    return;
  }
  const int below = line == 0 ? 0 : numberAt(c, line - 1);
  const int v = line == 0 ? d : below / 10 * 10 + d;
  if (!(numberAt(c, line) > v && v > below)) {
    ui::showRangeError(c.s.screen, c.window, 0);
    return;
  }
  if (lineEmpty(c)) {
    // Nothing moves on the first empty line.
    data::CueLine& l = c.cueLine();
    l.type = data::CueBlank;
    if (line > 0) l.startTime = half0(c).lines[line - 1].startTime;
    numberAt(c, line) = static_cast<std::uint16_t>(v);
    changed(c, kUndoCommaCue);
    return;
  }
  insertNumberedBlank(c, static_cast<std::uint16_t>(v), true);
}

// Unlike a plain line delete, the numbers below move up as well. Undo needs both the line and its
// number from the snapshot.
void deleteCueWithNumber(FieldContext& c) {
  if (lineEmpty(c)) return;
  if (ui::confirmEnter(c.s.screen, c.window, sjis("ｷｭｰNo.ごと行削除 ? ")) != 1) return;
  deleteLineAndNumber(half0(c), c.s.show.cueNumbers, c.p, c.line());
  changed(c, kUndoDeletedWithNumber);
}

// ---- contents -----------------------------------------------------------------

void insertContent(FieldContext& c) {
  // Puts a blank at the cursor line and moves the contents down while the times stay. With A at 0,
  // B at 10 and C at 20, inserting at B gives A at 0, a blank at 10, B at 20 and C at 20.
  if (lineEmpty(c)) return;
  if (ui::confirmEnter(c.s.screen, c.window, sjis("内容挿入 ? ")) != 1) return;
  data::CueProgram& lines = half0(c);
  const int n = data::programLength(lines);
  // With 500 lines the last content would be lost.
  if (n >= data::kProgramLines) {
    ui::showErrorText(c.s.screen, c.window, sjis("最大行数を超過"));
    return;
  }
  const int line = c.line();
  // The new last line has no time of its own yet, so it takes the whole of the line above, time
  // included.
  lines.lines[n] = lines.lines[n - 1];
  for (int i = n - 2; i >= line; --i) moveContent(lines, i, i + 1);
  lines.lines[line].type = data::CueBlank;
  c.cursor.col = kFieldType;
  changed(c, kUndoContentInserted);
}

// Closes the gap by moving contents up under fixed times: A at 0, B at 10, C at 20 without B
// becomes A at 0, C at 10 and a blank at 20. The blank keeps the program's length, which the undo
// relies on.
void deleteContent(FieldContext& c) {
  if (lineEmpty(c)) return;
  if (ui::confirmEnter(c.s.screen, c.window, sjis("内容削除 ? ")) != 1) return;
  data::CueProgram& lines = half0(c);
  const int n = data::programLength(lines);
  for (int i = c.line(); i <= n - 2; ++i) moveContent(lines, i + 1, i);
  lines.lines[n - 1].type = data::CueBlank;
  lines.lines[n - 1].stateFlags = 0;
  changed(c, kUndoContentDeleted);
}

// ---- blocks ---------------------------------------------------------------------

namespace {

// The start and end may come in either order. Marked from 7 back to 4, the block begins at 4 and
// has 4 lines.
int blockFirst(const BlockSelection& b) { return std::min(b.startLine, b.endLine); }
int blockCount(const BlockSelection& b) { return std::abs(b.endLine - b.startLine) + 1; }

// Copies the block into half 1 at the same line indexes, so startLine and endLine still locate it
// at the paste. State 1 means being marked, state 2 means held and ready to paste.
void holdBlock(FieldContext& c) {
  BlockSelection& b = block(c);
  const int first = blockFirst(b);
  for (int k = 0; k < blockCount(b); ++k) half1(c).lines[first + k] = half0(c).lines[first + k];
  b.state = 2;
}

void noRange(FieldContext& c) { ui::showErrorText(c.s.screen, c.window, sjis("範囲が未指定です")); }

}  // namespace

// The block begins as the single cursor line; marking again drops a block that was held before.
void startBlock(FieldContext& c) {
  if (lineEmpty(c)) {
    c.s.screen.beepError();
    return;
  }
  BlockSelection& b = block(c);
  b.state = 1;
  b.program = static_cast<std::int16_t>(c.p);
  b.startLine = b.endLine = static_cast<std::int16_t>(c.line());
  c.fullRedraw = true;
}

void confirmBlock(FieldContext& c) {
  if (block(c).state != 1) {
    noRange(c);
    return;
  }
  holdBlock(c);
  c.fullRedraw = true;
}

void cutBlock(FieldContext& c) {
  BlockSelection& b = block(c);
  if (b.state != 1) {
    noRange(c);
    return;
  }
  if (ui::confirmEnter(c.s.screen, c.window, sjis("指定範囲切取り ? ")) != 1) return;
  // The copy has to be made before the first delete, which moves the lines below up over the
  // block.
  holdBlock(c);
  const int first = blockFirst(b);
  for (int k = 0; k < blockCount(b); ++k) {
    deleteLine(half0(c), first);
    ui::listUp(c.cursor);
  }
  ui::listDown(c.cursor);
  changed(c, kUndoNone);
}

// The held block and its state are left alone, so it can be pasted again.
void pasteBlock(FieldContext& c) {
  const BlockSelection& b = block(c);
  if (b.state != 2) {
    noRange(c);
    return;
  }
  const int count = blockCount(b);
  // The test includes equality, so a paste leaves at least one line of the table empty.
  if (length(c) + count >= data::kProgramLines) {
    ui::showErrorText(c.s.screen, c.window, sjis("最大行数を超過"));
    return;
  }
  const int line = c.line();
  const int first = blockFirst(b);
  for (int k = 0; k < count; ++k) {
    insertLine(half0(c), line + k);
    half0(c).lines[line + k] = half1(c).lines[first + k];
    c.cursor.rows =
        static_cast<std::int16_t>(std::min<int>(c.cursor.rows + 1, data::kProgramLines));
    ui::listDown(c.cursor);
  }
  changed(c, kUndoNone);
}

// ---- searches -------------------------------------------------------------------

namespace {

struct Search {
  const char* prompt;
  const char* shownFormat;
  // The field of line i that uses what is searched for; 0 when none does.
  std::function<int(const data::CueLine&)> match;
};

// One step from the cursor line forwards (+1) or backwards (-1); true when
// a line was found (the cursor is then on it).
bool searchStep(FieldContext& c, const Search& search, int number, int direction) {
  // The cursor line itself is searched too, so a caller that wants the next match steps off the
  // current one first. `number` is only printed; the comparison is inside search.match.
  const data::CueProgram& lines = half0(c);
  const int n = data::programLength(lines);
  int found = -1, field = 0;
  for (int i = c.line(); i >= 0 && i < n; i += direction) {
    if ((field = search.match(lines.lines[i])) != 0) {
      found = i;
      break;
    }
  }
  clearMessageLine(c);
  ui::showMessage(c.s.screen, c.window, sjis(search.prompt));
  c.s.screen.print(search.shownFormat, number);
  if (found < 0) {
    c.s.screen.setForeground(ui::kLightRed);
    c.s.screen.putString(sjis("見つかりません"));
    c.s.screen.beepError();
    return false;
  }
  ui::listGoToRow(c.cursor, found);
  c.cursor.col = static_cast<std::int16_t>(field);
  c.fullRedraw = true;
  drawEditor(c);
  // The editor's drawing writes the field help over the message line.
  ui::showMessage(c.s.screen, c.window, sjis(search.prompt));
  c.s.screen.print(search.shownFormat, number);
  c.s.screen.setForeground(ui::kYellow);
  c.s.screen.putString(sjis("見つかりました"));
  c.s.screen.beepOk();
  return true;
}

void searchLoop(FieldContext& c, const Search& search, int number) {
  ui::TextScreen& sc = c.s.screen;
  ui::drawMenuBarAndStatus(sc, sjis("次検索|前検索"));
  ui::runKeys(sc, nullptr, [&](std::uint16_t key) {
    if (key == ui::kKeyEsc) return false;
    int direction = 0;
    if (key == ui::fKey(1) || key == ui::kKeyCtrlN) direction = 1;
    if (key == ui::fKey(2) || key == ui::kKeyCtrlP) direction = -1;
    if (direction == 0) return true;
    const int before = c.line();
    if (direction > 0) {
      ui::listDown(c.cursor);
    } else {
      ui::listUp(c.cursor);
    }
    // A step that cannot move (the top or the bottom) searches from where
    // the cursor stands; nothing found takes the step back.
    const bool moved = c.line() != before;
    if (!searchStep(c, search, number, direction) && moved) {
      if (direction > 0) {
        ui::listUp(c.cursor);
      } else {
        ui::listDown(c.cursor);
      }
    }
    return true;
  });
  c.fullRedraw = true;
  c.window.isCurrent = 0;
}

}  // namespace

// Lines refer to a scene by its slot, so the number typed is turned into a slot once, before the
// search. The first of slotA, slotB and slotC that matches decides the field the cursor lands on:
// 8, 9 or 10.
void searchScene(FieldContext& c) {
  ui::TextScreen& sc = c.s.screen;
  ui::showMessage(sc, c.window, sjis("検索ｼｰﾝ No.="));
  std::string buffer;
  if (!ui::editField(sc, c.window, buffer, sc.whereX(), sc.whereY(), ui::FieldKind::Decimal, 4, 0,
                     9999))
    return;
  const int number = *ui::decimalValue(buffer);
  // A number no scene has matches no line, not the free parts.
  const int slot = c.s.show.store.findSceneByNumber(number);
  const Search search{"検索ｼｰﾝ No.=", "%4d  ", [slot](const data::CueLine& l) {
                        if (slot < 0 || l.type != data::CueScene) return 0;
                        if (l.body.scene.slotA == slot) return 8;
                        if (l.body.scene.slotB == slot) return 9;
                        if (l.body.scene.slotC == slot) return 10;
                        return 0;
                      }};
  // Drawing the editor covers the message line, so the prompt and the number are written again
  // after it.
  drawEditor(c);
  ui::showMessage(sc, c.window, sjis("検索ｼｰﾝ No.="));
  sc.print("%4d", number);
  sc.setForeground(ui::kWhite);
  sc.putString(sjis("　検索方向を指定してください"));
  searchLoop(c, search, number);
}

void searchChase(FieldContext& c) {
  ui::TextScreen& sc = c.s.screen;
  ui::showMessage(sc, c.window, sjis("検索ﾁｪｲｽ No.="));
  std::string buffer;
  if (!ui::editField(sc, c.window, buffer, sc.whereX(), sc.whereY(), ui::FieldKind::Decimal, 3, 1,
                     data::kChases))
    return;
  const int number = *ui::decimalValue(buffer);
  // Chases are typed from 1 but stored from 0, so number 1 matches a stored 0.
  const Search search{"検索ﾁｪｲｽ No.=", "%3d  ", [number](const data::CueLine& l) {
                        return l.type == data::CueChase && l.body.chase.chase == number - 1 ? 8 : 0;
                      }};
  drawEditor(c);
  ui::showMessage(sc, c.window, sjis("検索ﾁｪｲｽ No.="));
  sc.print("%3d", number);
  searchLoop(c, search, number);
}

}  // namespace dimoria::cue
