/*
 * Runs the cue editor screen: it opens the last used program, turns keys into moves or edits,
 * redraws, and writes the files on closing. Half 0 of the cue buffer holds the program on screen;
 * command keys reload it from the store, change it and store it back. Half 1 holds a copied block
 * or the source of a program copy. The cursor, the program index and the undo kind are shared with
 * the editing tools through ctx_, and the block and display mode with the line display through
 * view_. After a key, updateRows must run so that the cursor limits fit the changed lines.
 */
#include "cue/cue_editor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cue/cue_buffer.h"
#include "cue/cue_display.h"
#include "cue/cue_tools.h"
#include "data/cue_line.h"
#include "disk/data_sets.h"
#include "platform/system/critical_error.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/save_failure.h"

namespace dimoria::cue {

using platform::sjis;

namespace {

constexpr int kOriginX = 2;
constexpr int kOriginY = 4;
constexpr int kPageRows = 15;
constexpr int kBarsX = 68;
// Drawn between the headings; the state bars use the same code for a bar that is off.
constexpr char kRule = 0x1D;

// F1 to F10, alone or with Ctrl held: 1 to 10; 0 for any other key.
int functionKeyNumber(std::uint16_t key) {
  for (int n = 1; n <= 10; ++n) {
    // Ctrl with a function key counts as the plain key, so both lead to the same command.
    if (key == ui::fKey(n) || key == ui::ctrlFKey(n)) return n;
  }
  return 0;
}

bool isShiftFunctionKey(std::uint16_t key) {
  for (int n = 1; n <= 10; ++n) {
    if (key == ui::shiftFKey(n)) return true;
  }
  return false;
}

// A damaged record can hold a type outside 0 to 15. Code that looks up fields by type asks here
// first and falls back to field 0 or type 0.
bool validType(int type) { return type >= 0 && type <= 15; }

}  // namespace

void runCueEditor(control::ScreenServices& s) {
  // The editor lives for the length of this call, and runScreen drives it until key returns false.
  CueEditor editor(s);
  ui::runScreen(s.screen, editor);
}

CueEditor::CueEditor(control::ScreenServices& s)
    : s_(s),
      window_(ui::createWindow(sjis("キュー・プログラムの編集"), ui::kScreenWindow, 3, 2, 78, 23,
                               ui::kLightGreen, ui::kDarkGrey)),
      ctx_{s, window_, cursor_, 0, kUndoNone, false, nullptr},
      memory_(s.memory.get<CueEditorMemory>()),
      view_(s.memory.get<CueViewState>()) {
  // Lets the editing tools redraw the lines through ctx_. The lambda keeps this, so the editor
  // must stay at one address while ctx_ is in use.
  ctx_.drawScreen = [this] { drawLines(true); };
}

data::CueProgram& CueEditor::half0() { return s_.show.cueBuffer.halves[0]; }

// Gives the raw type, which may be out of range, so callers test it with validType before they use
// it for a lookup.
int CueEditor::lineType() const { return ctx_.cueLine().type; }

void CueEditor::resetCursor() {
  cursor_.row = cursor_.top = cursor_.col = 0;
  cursor_.direction = 1;
}

void CueEditor::restorePlace() {
  const int p = ctx_.p;
  const int row = memory_.savedRow[p];
  const int top = memory_.savedTop[p];
  // Refuses a place that does not fit the window or the program. With 15 rows and 500 lines, top
  // 485 and row 14 reach the last line, 499; top 486 with row 14 goes back to the start.
  if (row < 0 || row >= kPageRows || top < 0 || top + row >= data::kProgramLines) {
    resetCursor();
    return;
  }
  cursor_.row = static_cast<std::int16_t>(row);
  cursor_.top = static_cast<std::int16_t>(top);
}

// Block and undo state left from an earlier visit are dropped first, as they describe lines that
// are no longer on screen. The program is loaded before the cursor is placed, because the checks
// on the place read its lines.
void CueEditor::open() {
  cursor_ =
      ui::createListCursor(window_, kOriginX, kOriginY, 1, kPageRows, data::kProgramLines, 0x7FFF);
  view_.block.state = 0;
  ctx_.undoKind = kUndoNone;
  s_.runner.blackoutAll();
  std::int16_t& last = s_.show.settings.lastProgram;
  // The index comes from saved settings and is used on arrays and the store, so a value out of
  // range falls back to the first program.
  if (last < 0 || last >= data::kPrograms) last = 0;
  ctx_.p = last;
  s_.show.store.loadProgram(ctx_.p, 0);
  if (lineType() == data::CueEmpty) resetCursor();
  restorePlace();
  // A saved place beyond the end of the program.
  if (line() > 0 && half0().lines[line() - 1].type == data::CueEmpty) resetCursor();
  ctx_.fullRedraw = true;
  drawn_ = false;
  drawAllNext_ = true;
  updateRows();
}

void CueEditor::updateRows() {
  // One extra row lets the cursor reach the empty line where the program can grow. While a block
  // is being marked it is left out, so the block holds no empty line: 10 lines give 11 rows, or 10
  // during marking.
  int rows = data::programLength(half0()) + (view_.block.state == 1 ? 0 : 1);
  rows = std::clamp(rows, 1, data::kProgramLines);
  cursor_.rows = static_cast<std::int16_t>(rows);
  const int t = lineType();
  // The number of fields depends on the type of the line, so this has to follow a move as well as
  // an edit.
  if (validType(t)) cursor_.cols = static_cast<std::int16_t>(fieldCount(t));
}

bool CueEditor::key(std::uint16_t key) {
  keyed_ = true;
  // The snapshot is taken before the key changes anything. Shift+F1 is left out because it would
  // replace the state that undo is about to bring back.
  if (key != ui::shiftFKey(1)) takeUndoSnapshot(ctx_);
  bool more = true;
  switch (key) {
    case ui::kKeyRight:
      // While a block is marked the cursor moves by whole lines, so the sideways keys do nothing.
      if (view_.block.state != 1) {
        ui::listRight(cursor_);
        ctx_.undoKind = kUndoCursor;
      }
      break;
    case ui::kKeyLeft:
      if (view_.block.state != 1) {
        if (cursor_.col == 0) {
          ui::listUp(cursor_);
          const int t = lineType();
          // Left from the first field goes to the last field of the line above. That line may have
          // another type, so its fields are counted after the move.
          cursor_.col = static_cast<std::int16_t>(validType(t) ? fieldCount(t) - 1 : 0);
        } else {
          ui::listLeft(cursor_);
        }
        ctx_.undoKind = kUndoCursor;
      }
      break;
    case ui::kKeyEnd:
    case ui::kKeyHome:
    case ui::kKeyUp:
    case ui::kKeyDown:
    case ui::kKeyPgUp:
    case ui::kKeyPgDn:
    case ui::kKeyCtrlA:
    case ui::kKeyCtrlF: moveKey(key); break;
    default: {
      // Other screens opened from here use half 0 too.
      s_.show.store.loadProgram(ctx_.p, 0);
      more = commandKey(key);
      // The flags are brought up to date before the program is stored. The store goes to ctx_.p as
      // it stands after the command, so a command that switches programs must also have loaded the
      // new one into half 0.
      cue::recomputeStateFlags(half0());
      s_.show.store.storeProgram(ctx_.p);
      break;
    }
  }
  updateRows();
  return more;
}

void CueEditor::moveKey(std::uint16_t key) {
  cursor_.active = 1;
  // During marking, End goes to the last row, which stretches the block to the end of the program.
  if (key == ui::kKeyEnd && view_.block.state == 1) {
    ui::listGoToLastRow(cursor_);
  } else {
    ui::listKey(cursor_, key);
  }
  // On the type field and on field 6 the cursor may rest on lines that the display mode dims; on
  // the others it moves past them.
  if (cursor_.col != kFieldType && cursor_.col != 6) {
    // The line and the direction are passed as functions because they change with each step that
    // skipUnselected makes.
    CursorMoves moves{[this] { return line(); },
                      [this] { return static_cast<int>(cursor_.direction); }, cursor_.rows,
                      [this](int direction) {
                        if (direction > 0) {
                          ui::listDown(cursor_);
                        } else {
                          ui::listUp(cursor_);
                        }
                      }};
    skipUnselected(half0(), view_.displayMode, moves);
  }
  if (view_.block.state == 1) {
    // The block end follows the cursor. Lines between the old and the new end change background,
    // so redrawing a single row would not be enough.
    view_.block.endLine = static_cast<std::int16_t>(line());
    ctx_.fullRedraw = true;
  }
  ctx_.undoKind = kUndoCursor;
}

bool CueEditor::commandKey(std::uint16_t key) {
  if (const int n = functionKeyNumber(key)) {
    functionKey(n);
    return true;
  }
  if (isShiftFunctionKey(key)) {
    shiftToolKey(key);
    return true;
  }
  const int type = lineType();
  switch (key) {
    case ui::kKeyEsc:
      // The place is kept per program, and restorePlace picks it up when the program is opened
      // again. Returning false ends the screen.
      memory_.savedRow[ctx_.p] = cursor_.row;
      memory_.savedTop[ctx_.p] = cursor_.top;
      return false;
    case ui::kKeyTab:
      if (const std::uint8_t* page = fieldHelpPage(validType(type) ? type : 0, cursor_.col)) {
        ui::showHelp(s_.screen, page);
      }
      return true;
    case ui::kKeyEnter:
      if (view_.block.state != 1) ui::listRight(cursor_);
      return true;
    case ui::kKeyDelete: clearField(ctx_); return true;
    default: break;
  }
  // The low byte of the key code is the character. Function keys have already been dealt with
  // above, so they do not reach this test.
  const char c = static_cast<char>(key & 0xFF);
  if ((c >= '0' && c <= '9') || c == '.') {
    if (enterField(ctx_, key)) {
      // An entry may change the type and with it the number of fields. The column count is set
      // before the cursor moves right, or the move would use the limit of the old type.
      cursor_.cols = static_cast<std::int16_t>(fieldCount(lineType()));
      ui::listRight(cursor_);
    }
  }
  return true;
}

void CueEditor::functionKey(int n) {
  // Insert and delete work on whole lines, so they come before the split by field and act the same
  // in all columns.
  if (n == 9) {
    insertLineKey();
    return;
  }
  if (n == 10) {
    deleteLineKey();
    return;
  }
  // On a line with an invalid type the keys of the cue-number field apply, so the program and
  // block commands still work there.
  const int field = validType(lineType()) ? cursor_.col : kFieldCueNumber;
  if (field == kFieldCueNumber) {
    switch (n) {
      case 1: chooseProgram(); break;
      case 2: copyProgram(); break;
      case 3: readProgramFromDataSet(); break;
      // Steps through modes 0 to 3 and back to 0.
      case 4: view_.displayMode = static_cast<std::int16_t>((view_.displayMode + 1) % 4); break;
      case 5: startBlock(ctx_); break;
      case 6: confirmBlock(ctx_); break;
      case 7: cutBlock(ctx_); break;
      case 8: pasteBlock(ctx_); break;
      default: break;
    }
    return;
  }
  // The cue-number field has returned above, so this covers the time fields up to the tenths,
  // where the keys work on the start times.
  if (field <= kFieldTenths) {
    switch (n) {
      case 1: shiftTimes(ctx_, 1); break;
      case 2: shiftTimes(ctx_, -1); break;
      case 4: checkTimeOrder(ctx_); break;
      case 5: captureTimes(ctx_); break;
      case 7: sortByTime(ctx_); break;
      default: break;
    }
    return;
  }
  if (fieldKey(ctx_, n)) {
    // A field key can change the type too, so the column count is renewed before the cursor moves
    // on.
    cursor_.cols = static_cast<std::int16_t>(fieldCount(lineType()));
    ui::listRight(cursor_);
  }
}

// Shift+F1 undo anywhere; Shift+F8 to F10 by field: the cue-number tools
// on fields 0 to 4, content insert and delete from field 5 on.
void CueEditor::shiftToolKey(std::uint16_t key) {
  if (key == ui::shiftFKey(1)) {
    undo(ctx_);
    return;
  }
  // A line of invalid type has no content fields, so its tools are those for cue numbers.
  const bool numbers = !validType(lineType()) || cursor_.col <= kFieldTenths;
  if (key == ui::shiftFKey(8) && numbers) renumberCues(ctx_);
  if (key == ui::shiftFKey(9)) {
    if (numbers) {
      insertCommaCue(ctx_);
    } else {
      insertContent(ctx_);
    }
  }
  if (key == ui::shiftFKey(10)) {
    if (numbers) {
      deleteCueWithNumber(ctx_);
    } else {
      deleteContent(ctx_);
    }
  }
}

void CueEditor::chooseProgram() {
  std::string buffer;
  if (!ui::editField(s_.screen, window_, buffer, 14, 1, ui::FieldKind::Decimal, 2, 1,
                     data::kPrograms))
    return;
  s_.runner.blackoutAll();
  // Closing saves only the program open at that moment, so this one is written before it is left.
  // A failed save is shown, and the switch still goes on.
  if (!s_.files.saveProgram(ctx_.p)) ui::showSaveFailure(s_.screen, s_.files.files());
  // Stored under the old index, so this must come before ctx_.p changes.
  memory_.savedRow[ctx_.p] = cursor_.row;
  memory_.savedTop[ctx_.p] = cursor_.top;
  // editField accepts 1 up to the number of programs, so the entry has a value, and program 1
  // becomes index 0.
  ctx_.p = *ui::decimalValue(buffer) - 1;
  s_.show.settings.lastProgram = static_cast<std::int16_t>(ctx_.p);
  s_.show.store.loadProgram(ctx_.p, 0);
  restorePlace();
  // The new program may have become shorter than the kept place; a cursor on an empty line goes
  // back to the top.
  if (lineType() == data::CueEmpty) resetCursor();
  // Lines held by a confirmed block stay for pasting into this program.
  if (view_.block.state == 1) view_.block.state = 0;
  // The snapshot belongs to the program just left and must not be applied to this one.
  ctx_.undoKind = kUndoNone;
  ctx_.fullRedraw = true;
}

// Copies another program over the current one from the cursor line on. Giving up at the number or
// at the question leaves both halves and the block as they were.
void CueEditor::copyProgram() {
  ui::TextScreen& sc = s_.screen;
  ui::showMessage(sc, window_, sjis("複写ﾌﾟﾛｸﾞﾗﾑ No.="));
  std::string buffer;
  if (!ui::editField(sc, window_, buffer, sc.whereX(), sc.whereY(), ui::FieldKind::Decimal, 2, 1,
                     data::kPrograms))
    return;
  sc.setForeground(ui::kWhite);
  sc.putString(" Ok?");
  if (!ui::confirmYesNo(sc, window_, "")) return;
  const int source = *ui::decimalValue(buffer) - 1;
  s_.show.store.loadProgram(source, 1);
  view_.block.state = 0;  // half 1 no longer holds a block
  const data::CueProgram& from = s_.show.cueBuffer.halves[1];
  const int k = data::programLength(from);
  const int n = data::programLength(half0());
  const int b = line();
  if (k >= n && b == 0) {
    half0() = from;
    std::memcpy(s_.show.cueNumbers.numbers[ctx_.p], s_.show.cueNumbers.numbers[source],
                sizeof s_.show.cueNumbers.numbers[ctx_.p]);
  } else {
    for (int j = 0; j < k && b + j < data::kProgramLines; ++j) half0().lines[b + j] = from.lines[j];
  }
  ctx_.undoKind = kUndoNone;
  ctx_.fullRedraw = true;
}

// F3 on field 0: program k of a data set's CUE and CUX replaces the current
// program p, whatever its number was there.
void CueEditor::readProgramFromDataSet() {
  ui::TextScreen& sc = s_.screen;
  ui::Window w =
      ui::createWindow("", ui::kScreenWindow, 11, 3, 68, 20, ui::kLightGreen, ui::kDarkGrey);
  ui::drawWindow(sc, w);
  if (disk::chooseDataSet(s_, w, "キュー・プログラムの読み込み元", 1) == 1) {
    ui::showMessage(sc, w, sjis("読み込みﾌﾟﾛｸﾞﾗﾑ No.="));
    std::string buffer;
    if (ui::editField(sc, w, buffer, sc.whereX(), sc.whereY(), ui::FieldKind::Decimal, 2, 1,
                      data::kPrograms)) {
      sc.setForeground(ui::kWhite);
      sc.putString(" Ok?");
      if (ui::confirmYesNo(sc, w, "") == 1) {
        ui::showMessage(sc, w, sjis("読み込み中..."));
        const int k = *ui::decimalValue(buffer) - 1;
        platform::Files& files = s_.files.files();
        // Clearing the old code first means that a code found after the read belongs to this read.
        files.criticalErrors().clear();
        // The files are read whole: a program is its slice of them.
        std::vector<unsigned char> cue(data::kPrograms * sizeof(data::CueProgram));
        const platform::ReadResult read =
            files.readFile(disk::dataSetFile(s_, "CUE"), cue.data(), cue.size());
        // The file must reach the end of program k before its slice is used. For entry 3, k is 2:
        // three whole programs must be present, and the slice starts after two of them. A shorter
        // file leaves half 0 unchanged.
        const std::size_t end = static_cast<std::size_t>(k + 1) * sizeof(data::CueProgram);
        if (read.opened) {
          if (read.length >= end) {
            std::memcpy(&half0(), cue.data() + end - sizeof(data::CueProgram),
                        sizeof(data::CueProgram));
            s_.show.store.storeProgram(ctx_.p);
          }
          std::vector<unsigned char> cux(data::kPrograms * 1000);
          const platform::ReadResult numbers =
              files.readFile(disk::dataSetFile(s_, "CUX"), cux.data(), cux.size());
          // CUX holds 1000 bytes per program. If the file is missing or too short, the cue numbers
          // of the current program stay as they are.
          if (numbers.opened && numbers.length >= static_cast<std::size_t>(k + 1) * 1000) {
            std::memcpy(s_.show.cueNumbers.numbers[ctx_.p], cux.data() + k * 1000, 1000);
          }
          sc.beepOk();
        } else {
          const std::int16_t code = files.criticalErrorCode();
          // Without a critical error code the open failure is reported as a missing data file.
          ui::showErrorText(sc, w,
                            code != platform::kNoCriticalError ? platform::criticalErrorText(code)
                                                               : sjis("ﾃﾞｰﾀﾌｧｲﾙがありません"));
        }
        ctx_.undoKind = kUndoNone;
        ctx_.fullRedraw = true;
        sc.pauseMs(500);
      }
    }
  }
  ui::destroyWindow(sc, w);
  // The dialog covered the lines, so they are drawn again even when the choice was given up.
  ctx_.fullRedraw = true;
}

// Puts a blank line at the cursor and moves the rest down. On the empty line after the program
// there is nothing to move, so the key does nothing.
void CueEditor::insertLineKey() {
  if (lineType() == data::CueEmpty) return;
  // A full program would lose its last line: refused as the other inserts are.
  if (data::programLength(half0()) >= data::kProgramLines) {
    ui::showErrorText(s_.screen, window_, sjis("最大行数を超過"));
    return;
  }
  const int i = line();
  cue::insertLine(half0(), i);
  data::CueLine& l = half0().lines[i];
  l.type = data::CueBlank;
  // The new line takes the time of the line above, so it does not run backwards itself: between
  // 100 and 200 it gets 100. At the top it gets 0.
  l.startTime = i > 0 ? half0().lines[i - 1].startTime : 0;
  ctx_.undoKind = kUndoLineInserted;
  ctx_.fullRedraw = true;
}

void CueEditor::deleteLineKey() {
  if (lineType() == data::CueEmpty) return;
  // The question comes before the change, so refusing leaves the lines and the undo kind alone.
  if (!ui::confirmEnter(s_.screen, window_, sjis("行削除 ? "))) return;
  cue::deleteLine(half0(), line());
  ctx_.undoKind = kUndoLineDeleted;
  ctx_.fullRedraw = true;
}

void CueEditor::drawFrame() {
  ui::TextScreen& sc = s_.screen;
  ui::drawWindow(sc, window_);
  sc.setForeground(ui::kLightCyan);
  sc.gotoXY(2, 1);
  sc.putString(sjis("ﾌﾟﾛｸﾞﾗﾑ No.:     ｻｲｽﾞ:        選択表示ﾓｰﾄﾞ:"));
  sc.gotoXY(2, 3);
  sc.setTextStyle(0);
  sc.putString(" No.  ");
  sc.putChar(kRule);
  sc.putString(sjis(" 開始時間  ﾀｲﾌﾟ "));
  sc.putChar(kRule);
  sc.putString(sjis("設定内容  "));
  sc.putSpaces(33);
  sc.setForeground(ui::kCyan);
  sc.putString("S ");
  sc.setForeground(ui::kRed);
  sc.putString("C  ");
  // Tells drawLines that the frame is up; until then it draws the frame before any line.
  drawn_ = true;
}

void CueEditor::draw() {
  // Lines are drawn again only after a key or on opening. In idle passes just the menu is checked,
  // so pressing or releasing Shift changes the labels at once.
  if (drawAllNext_ || keyed_) {
    drawAll(drawAllNext_);
    drawAllNext_ = keyed_ = false;
  } else {
    drawMenu();
  }
}

void CueEditor::drawAll(bool full) {
  drawLines(full);
  drawFieldHelp(s_.screen, window_, lineType(), cursor_.col);
  drawMenu();
}

void CueEditor::drawLines(bool full) {
  ui::TextScreen& sc = s_.screen;
  // If another window has been in front, its remains may cover the text, so the frame and all rows
  // are drawn anew.
  if (!drawn_ || !window_.isCurrent || sc.frontWindow != &window_) {
    drawFrame();
    full = true;
  }
  cursor_.active = 1;
  data::CueProgram& lines = half0();
  // The bars below read these flags, and a tool may call for a redraw in the middle of a command,
  // before key has renewed them.
  cue::recomputeStateFlags(lines);
  const int top = cursor_.top;
  // A different program, scroll position, row count or display mode changes more than one row, so
  // the quick path is ruled out.
  if (ctx_.fullRedraw || ctx_.p != lastProgram_ || top != lastTop_ || cursor_.rows != lastRows_ ||
      view_.displayMode != lastMode_) {
    full = true;
  }
  // The colour of a time depends on the line above it. When a visible line runs backwards, an edit
  // of one row can change the look of the next, so all rows are drawn.
  for (int r = 1; r < kPageRows && !full; ++r) {
    const int i = top + r;
    if (i < data::kProgramLines && lines.lines[i].type != data::CueEmpty &&
        lines.lines[i - 1].startTime > lines.lines[i].startTime) {
      full = true;
    }
  }
  ui::selectWindow(sc, window_);
  sc.setBackground(window_.bodyColour);
  sc.setForeground(ui::kWhite);
  sc.gotoXY(14, 1);
  sc.print("%2d", ctx_.p + 1);
  sc.setForeground(ui::kYellow);
  sc.gotoXY(24, 1);
  sc.print("%4d", data::programLength(lines));
  sc.setForeground(ui::kWhite);
  sc.gotoXY(45, 1);
  sc.putString(displayModeName(view_.displayMode));

  auto drawRow = [&](int r) {
    sc.gotoXY(kOriginX, kOriginY + r);
    sc.setBackground(window_.bodyColour);
    drawCueLine(sc, s_.show, view_, ctx_.p, top + r);
  };
  if (full) {
    for (int r = 0; r < kPageRows; ++r) drawRow(r);
    ctx_.fullRedraw = false;
  } else {
    // The row the cursor was on at the last draw is the one that may hold an edit, and it still
    // carries the green field. Moving from row 3 to row 4 redraws row 3, and the new field is
    // painted below.
    drawRow(lastRow_);
  }
  // The bars are drawn for all rows even on the quick path, because a cue changed in one line can
  // alter the state of the lines after it.
  for (int r = 0; r < kPageRows; ++r) {
    const int i = top + r;
    sc.gotoXY(kBarsX, kOriginY + r);
    if (i >= data::kProgramLines) {
      sc.setBackground(window_.bodyColour);
      sc.putSpaces(4);
      continue;
    }
    // The first visible row takes its flags from the line scrolled off above it, so a running bar
    // goes on across the top edge.
    const std::uint16_t previous = i > 0 ? lines.lines[i - 1].stateFlags : 0;
    drawStateBars(sc, lines, view_.displayMode, i, previous, window_.bodyColour);
  }

  const int t = lineType();
  if (!validType(t)) {
    // Without a valid type there are no field places to look up, so four columns at the start of
    // the row show the cursor.
    sc.gotoXY(kOriginX, kOriginY + cursor_.row);
    sc.paintBackground(4, ui::kGreen);
  } else {
    FieldPlace place = fieldPlace(t, cursor_.col);
    // A move to a line of another type can leave the column on a field that type does not have;
    // the cursor then goes to the first field.
    if (place.column < 0) {
      cursor_.col = 0;
      place = fieldPlace(t, 0);
    }
    sc.gotoXY(kOriginX + place.column, kOriginY + cursor_.row);
    sc.paintBackground(place.width, ui::kGreen);
  }
  // Kept for the next call: the row to wipe on the quick path and the values that decide whether
  // it may be taken.
  lastRow_ = cursor_.row;
  lastTop_ = top;
  lastProgram_ = ctx_.p;
  lastRows_ = cursor_.rows;
  lastMode_ = view_.displayMode;
}

void CueEditor::drawMenu() {
  ui::TextScreen& sc = s_.screen;
  const int t = lineType();
  const int field = cursor_.col;
  std::string_view labels;
  switch (sc.shiftState()) {
    case 0:
    // An invalid type uses the labels of field 0, which matches what the function keys do there.
    case 3: labels = fieldMenu(t, validType(t) ? field : 0); break;
    case 1:
      labels = field <= kFieldTenths ? sjis("ｱﾝﾄﾞｩ-|$$$$$$ ReNo.| .挿入| .削除")
                                     : sjis("ｱﾝﾄﾞｩ-|$$$$$$$内容入|内容除");
      break;
    default: break;
  }
  // This runs on each draw, so the bar is written only when the labels differ from those on
  // screen. The editor window is selected again afterwards.
  if (labels != sc.menuLabels) {
    ui::drawMenuBarAndStatus(sc, labels);
    ui::selectWindow(sc, window_);
  }
}

void CueEditor::close() {
  // Every file is written; the first that fails is shown.
  bool saved = s_.files.saveProgram(ctx_.p);
  // The save call stands before "&& saved" on purpose: the other way round, short-circuiting would
  // skip the remaining files after the first failure.
  saved = s_.files.saveSettings() && saved;
  saved = s_.files.saveTimers() && saved;
  saved = s_.files.saveContacts() && saved;
  if (!saved) ui::showSaveFailure(s_.screen, s_.files.files());
  s_.runner.blackoutAll();
  ui::destroyListCursor(cursor_);
  ui::destroyWindow(s_.screen, window_);
}

}  // namespace dimoria::cue
