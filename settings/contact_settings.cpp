/*
 * Lets the operator edit the table of contact inputs, each of which can start a cue program over a
 * range of its lines. Keys change the entries of the show directly, with no working copy, so
 * leaving with Esc keeps the edits and close() saves them. A key goes first to the list cursor,
 * then to help, to digit entry or to the function keys, and marks the page for redrawing; draw()
 * then rewrites the visible rows from the data. The cursor column decides what a key means, and
 * all row positions come from one column table.
 */
#include "settings/contact_settings.h"

#include <cstdint>
#include <optional>
#include <string>

#include "control/timer_lines.h"
#include "data/cue_line.h"
#include "platform/text/sjis.h"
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

constexpr char kRule = 0x05;  // the vertical line-drawing character
constexpr int kListX = 2;
constexpr int kListY = 5;
constexpr int kVisibleRows = 12;
constexpr int kColumns = 6;
// Four columns of entry number, 32 of program data and four of solo. Blank rows are cleared to
// this width, so it has to grow with drawEntry's output.
constexpr int kRowWidth = 40;

// The cursor columns: program, execution kind, mode, top cue, end cue,
// solo; their place in the row, cursor width and menu bar.
struct Column {
  // Counted from kListX: the top cue at 22 stands at screen column 24. The values must match the
  // text drawEntry writes, or the cursor bar and field editor land beside the field.
  int position;
  int width;
  const char* menuBar;
};
constexpr Column kColumnForms[kColumns] = {
    {5, 2, ""},  {8, 6, "内ｸﾛｯｸ"}, {15, 6, " 一回|繰返し"},
    {22, 6, ""}, {29, 6, " 最後"}, {37, 2, " ＯＮ| 解除"},
};

struct ContactScreen {
  control::ScreenServices& s;
  ui::Window window;
  ui::ListCursor cursor;
};

// The reference is to the show's own entry, so writing to it is the edit. The cursor has to stand
// on an existing entry, as the sum is not checked here.
data::ContactInput& entryAt(ContactScreen& c) {
  return c.s.show.contacts[c.cursor.top + c.cursor.row];
}

bool validProgram(int program) { return program >= 0 && program < data::kPrograms; }

// Gives 0 for an entry without a program, which keeps -1 away from the store. Callers that take
// the last line as count - 1 then get -1.
int programLines(ContactScreen& c, int program) {
  return validProgram(program) ? c.s.show.store.countProgramLines(program) : 0;
}

void drawHeadings(ui::TextScreen& t) {
  t.setForeground(ui::kLightCyan);
  t.gotoXY(1, kListY - 2);
  t.putString(sjis("接点"));
  t.putChar(kRule);
  t.putString(sjis("キュー・プログラム"));
  t.gotoXY(1, kListY - 1);
  t.putString(sjis("入力"));
  t.putChar(kRule);
  t.putString(sjis(" No.  実行 ﾓｰﾄﾞ    top    end   solo "));
}

// Writes one row at the current position, 40 columns in both forms, so a row overwrites what stood
// there before. Programs are stored 0-based and shown from 1.
void drawEntry(ContactScreen& c, int index) {
  ui::TextScreen& t = c.s.screen;
  const data::ContactInput& e = c.s.show.contacts[index];
  t.setForeground(ui::kYellow);
  t.print(" %2d:", index + 1);
  t.setForeground(ui::kWhite);
  if (e.program == -1) {
    t.setForeground(ui::kBlue);
    t.putString(" __ ______ ______ ______ ______ ");
  } else {
    t.print(" %2d ", e.program + 1);
    t.putString(sjis("内ｸﾛｯｸ "));
    t.putString(e.mode == data::RunRepeat ? sjis("繰返し") : sjis("一回  "));
    t.putChar(' ');
    t.putString(data::cueNumberText(c.s.show.cueNumbers, e.program, e.topLine));
    t.putChar(' ');
    t.putString(data::cueNumberText(c.s.show.cueNumbers, e.program, e.endLine));
    t.putChar(' ');
  }
  // Solo is drawn whether or not a program is set, because the flag is kept apart from the
  // program.
  if (e.flags & data::kFlagSolo) {
    t.setForeground(ui::kWhite);
    t.putString(" ON ");
  } else {
    t.setForeground(ui::kBlue);
    t.putString(" __ ");
  }
}

void drawContacts(ContactScreen& c, bool fresh) {
  ui::TextScreen& t = c.s.screen;
  if (fresh) {
    ui::drawWindow(t, c.window);
    ui::selectWindow(t, c.window);
    drawHeadings(t);
  }
  ui::selectWindow(t, c.window);
  for (int r = 0; r < kVisibleRows; ++r) {
    t.gotoXY(kListX, kListY + r);
    // Rewriting each row in the body colour also wipes the previous cursor bar; the bar is painted
    // afterwards, on the current field alone.
    t.setBackground(c.window.bodyColour);
    // After End the page may reach past the last entry.
    if (c.cursor.top + r < data::kContacts) {
      drawEntry(c, c.cursor.top + r);
    } else {
      t.putSpaces(kRowWidth);
    }
  }
  const Column& column = kColumnForms[c.cursor.col];
  t.gotoXY(kListX + column.position, kListY + c.cursor.row);
  t.paintBackground(column.width, t.scheme.selectionColour);
  ui::drawMenuBarAndStatus(t, sjis(column.menuBar));
  ui::selectWindow(t, c.window);
}

int fieldX(const ContactScreen& c) { return kListX + kColumnForms[c.cursor.col].position; }
int fieldY(const ContactScreen& c) { return kListY + c.cursor.row; }

// A typed cue number of the entry's program: the line that carries it.
std::optional<int> editCueLine(ContactScreen& c, char digit) {
  std::string buffer(1, digit);
  // Tenths limits: 1 to 99999.
  if (!ui::editField(c.s.screen, c.window, buffer, fieldX(c), fieldY(c), ui::FieldKind::Tenths, 6,
                     10, 999990)) {
    return std::nullopt;
  }
  // One decimal place: a typed 12.5 becomes 125, the form in which cue numbers are stored.
  const std::optional<std::int32_t> tenths = ui::scaledValue(buffer, 1);
  if (!tenths) return std::nullopt;
  const data::ContactInput& e = entryAt(c);
  const int lines = programLines(c, e.program);
  return control::cueLineOf(c.s.show.cueNumbers, e.program, *tenths, lines);
}

// A digit in column `column`; true when a field was changed.
bool digitKey(ContactScreen& c, char digit) {
  data::ContactInput& e = entryAt(c);
  switch (c.cursor.col) {
    case 0: {
      std::string buffer(1, digit);
      if (!ui::editField(c.s.screen, c.window, buffer, fieldX(c), fieldY(c), ui::FieldKind::Decimal,
                         2, 1, data::kPrograms)) {
        return false;
      }
      const std::optional<std::int32_t> value = ui::decimalValue(buffer);
      if (!value) return false;
      // A new program resets the range to all its lines and the mode to a single run, as the old
      // line indices mean nothing in another program. Typing 3 stores program 2; with ten lines
      // the range becomes 0 to 9. The solo flag is left as it was.
      e.program = static_cast<std::int16_t>(*value - 1);
      e.topLine = 0;
      e.endLine = static_cast<std::int16_t>(programLines(c, e.program) - 1);
      e.mode = data::RunOnce;
      return true;
    }
    case 3:
    case 4: {
      // A cue number: refused unless a line of the program carries it and
      // the range stays top < end.
      const std::optional<int> line = editCueLine(c, digit);
      if (!line) return false;
      const bool top = c.cursor.col == 3;
      if (*line < 0 || (top ? *line >= e.endLine : *line <= e.topLine)) {
        ui::showRangeError(c.s.screen, c.window, 0);
        return false;
      }
      if (top) {
        e.topLine = static_cast<std::int16_t>(*line);
      } else {
        e.endLine = static_cast<std::int16_t>(*line);
      }
      return true;
    }
    default: return false;
  }
}

// F1 and F2 follow the order of the menu bar entries in kColumnForms; changing one means changing
// the other. F1 in the kind column writes the mode as well. Keys without a meaning in the column
// change nothing.
void functionKey(ContactScreen& c, std::uint16_t key) {
  data::ContactInput& e = entryAt(c);
  const int column = c.cursor.col;
  if (key == ui::fKey(1)) {
    if (column == 1 || column == 2) e.mode = data::RunOnce;
    // The check keeps an entry without a program from getting -1 as its end line.
    if (column == 4 && validProgram(e.program)) {
      e.endLine = static_cast<std::int16_t>(programLines(c, e.program) - 1);
    }
    if (column == 5) e.flags = static_cast<std::int16_t>(e.flags | data::kFlagSolo);
  } else if (key == ui::fKey(2)) {
    if (column == 2) e.mode = data::RunRepeat;
    if (column == 5) e.flags = static_cast<std::int16_t>(e.flags & ~data::kFlagSolo);
  } else if (key == ui::kKeyDelete) {
    // Only the program number is cleared. Range, mode and solo stay stored, and the row shows
    // blanks for all but solo.
    if (column == 0) e.program = -1;
    if (column == 5) e.flags = static_cast<std::int16_t>(e.flags & ~data::kFlagSolo);
  }
}

// Drawn after each key; `fresh_` draws the window anew (entry, help).
class ContactInputsScreen : public ui::Screen {
 public:
  // The window is made here but the list cursor only in open(). close() destroys both, so an
  // object serves for one run.
  explicit ContactInputsScreen(control::ScreenServices& s)
      : c{s,
          ui::createWindow(sjis("接点入力の動作設定"), ui::kScreenWindow, 5, 2, 48, 21,
                           ui::kLightGreen, ui::kDarkGrey),
          {}} {}

  void open() override {
    c.cursor = ui::createListCursor(c.window, kListX, kListY, kColumns, kVisibleRows,
                                    data::kContacts, data::kContacts * kColumns);
    c.cursor.active = 1;
  }
  bool key(std::uint16_t key) override {
    ui::TextScreen& sc = c.s.screen;
    // A refused cue number's message goes with the next key.
    ui::clearMessage(sc, c.window);
    due_ = true;
    // The list cursor has first claim on each key; what it uses never reaches the field handling
    // below.
    if (ui::listKey(c.cursor, key)) return true;
    if (key == ui::kKeyEsc) return false;
    const char ch = static_cast<char>(key & 0xFF);
    if (key == ui::kKeyTab) {
      // Only the program and kind columns have a help page.
      if (c.cursor.col == 0) ui::showHelp(sc, ui::kHelpContactProgram);
      if (c.cursor.col == 1) ui::showHelp(sc, ui::kHelpContactStart);
      // A help page covers the window, so frame and headings must be drawn again, not just the
      // rows.
      fresh_ = c.cursor.col <= 1;
    } else if (ch >= '0' && ch <= '9') {
      // Moves on to the next column only after an accepted value; a refused or abandoned entry
      // leaves the cursor where it is.
      if (digitKey(c, ch)) ui::listRight(c.cursor);
    } else {
      functionKey(c, key);
    }
    return true;
  }
  void draw() override {
    // Without a key since the last drawing there is nothing to do. Both flags start true, so the
    // first call draws everything.
    if (!due_) return;
    drawContacts(c, fresh_);
    due_ = fresh_ = false;
  }
  void close() override {
    // Saving comes before the window is destroyed, so a failure is reported with the screen still
    // in place. The edits remain in the show even then.
    if (!c.s.files.saveContacts()) ui::showSaveFailure(c.s.screen, c.s.files.files());
    ui::destroyListCursor(c.cursor);
    ui::destroyWindow(c.s.screen, c.window);
  }

 private:
  ContactScreen c;
  bool due_ = true;
  bool fresh_ = true;
};

}  // namespace

// Returns when key() has answered false, which it does for Esc alone; `s` is held by reference
// until then.
void editContactInputs(control::ScreenServices& s) {
  ContactInputsScreen screen(s);
  ui::runScreen(s.screen, screen);
}

}  // namespace dimoria::settings
