/*
 * Runs the two full-window screens of the weekly timer, the editor and the run screen, and draws
 * the timer lines for them. Both work directly on the timer table in the shared services, so an
 * edit or a start is seen at once by whatever reads that table next. The editor turns keys into
 * the operations of the timer lines module and saves the table when it closes. The run screen
 * reads the clock in each pass, draws, and then looks for a due line or a contact; a start leads
 * into the internal-clock screen and back. A separate step polls the timer without any screen.
 */
#include "control/timer_screens.h"

#include <algorithm>
#include <string>

#include "control/run_screen.h"
#include "control/timer_lines.h"
#include "data/timer_table.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/draw_pieces.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/save_failure.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace dimoria::control {

using platform::sjis;

namespace {

constexpr char kRule = 0x05;  // the vertical line-drawing character
constexpr int kInnerWidth = 68;

// The two heading rows above a timer list, from column 1 of rows y and y+1.
void drawListHeadings(ui::TextScreen& s, int y) {
  // The rule is put in front of the title first, so that right-aligning the joined text in 68
  // columns moves both together. The title has 18 bytes, so 19 with the rule, and 49 blanks go
  // before it.
  std::string program(1, kRule);
  program += sjis("キュー・プログラム");
  s.gotoXY(1, y);
  s.setForeground(ui::kLightCyan);
  s.print("%*s", kInnerWidth, program.c_str());
  s.gotoXY(1, y + 1);
  s.putString(sjis(" 日 月 火 水 木 金 土  時刻   "));
  s.putChar(kRule);
  s.putString(sjis("No.  実行 ﾓｰﾄﾞ     top    end   solo "));
}

// ---- The editor -------------------------------------------------------

constexpr int kEditorListX = 2;
// The headings are drawn two rows higher, at 3 and 4, so a change here moves them along with the
// list.
constexpr int kEditorListY = 5;
constexpr int kEditorRows = 15;

// The editor: the list cursor takes its keys first; a digit starts the
// field entry of its column, the function keys edit the line under the
// cursor. Drawn again after every key; the clock at every pass.
class EditorScreen : public ui::Screen {
 public:
  explicit EditorScreen(ScreenServices& c)
      : c_(c),
        s_(c.screen),
        window_(ui::createWindow(sjis("週間タイマーの設定"), ui::kScreenWindow, 5, 1, 74, 23,
                                 ui::kLightGreen, ui::kDarkGrey)) {}

  // Creates the list cursor that drawing, keys and closing all use, so it has to run before them.
  void open() override {
    ui::drawWindow(s_, window_);
    list_ = ui::createListCursor(window_, kEditorListX, kEditorListY, kTimerColumns, kEditorRows, 1,
                                 kTimerColumns);
    list_.active = 1;
    c_.timerStarts.blackoutAll();
  }

  void draw() override {
    // One row more than the lines in use lets the cursor reach the first free line, where typing
    // starts a new one. With all 128 in use this gives 129 rows; the last has no table entry, and
    // both `key` and `drawTimerLine` check for that.
    const int rows = data::countTimerLines(c_.show.timers) + 1;
    list_.rows = static_cast<std::int16_t>(rows);
    // One item for each field: 3 lines in use give 4 rows and 4 * 16 = 64 items.
    list_.items = static_cast<std::int16_t>(rows * kTimerColumns);
    if (redraw_) {
      drawAll();
      redraw_ = false;
    }
    drawClock();
  }

  // False ends the editor. The redraw is requested before the key is looked at, since even a key
  // that only moves the cursor changes the marked field, the line counter and the menu bar.
  bool key(std::uint16_t key) override {
    redraw_ = true;
    if (ui::listKey(list_, key)) return true;
    if (key == ui::kKeyEsc) return false;
    const int line = list_.top + list_.row;
    // Kept for `fieldY`, which places the entry field on the row the key was typed in.
    row_ = list_.row;
    if (line < 0 || line >= data::kTimerLines || list_.col < 0 || list_.col >= kTimerColumns)
      return true;
    if (lineKey(c_.show.timers[line], line, list_.col, key)) ui::listRight(list_);
    return true;
  }

  // The edits are already in the show's table, so closing only has to save it. The window is
  // destroyed last because a save failure is reported while it still stands.
  void close() override {
    c_.timerStarts.blackoutAll();
    if (!c_.files.saveTimers()) ui::showSaveFailure(s_, c_.files.files());
    ui::destroyListCursor(list_);
    ui::destroyWindow(s_, window_);
  }

 private:
  // A key on `line` at `column`; true when a field entry changed the line
  // and the cursor moves one column right.
  bool lineKey(data::TimerEntry& entry, int line, int column, std::uint16_t key) {
    TimerTable& timers = c_.show.timers;
    // `entry` refers to a slot of the table and not to a particular line. After a sort, insert or
    // delete the slot holds whatever moved there, so those cases do not use it again.
    const std::int16_t daysAtPass = entry.days;
    const char ch = static_cast<char>(key & 0xFF);
    if (ch >= '0' && ch <= '9') return digitKey(entry, column, ch);
    switch (key) {
      case ui::kKeyTab: showHelp(column); break;
      case ui::fKey(5):
        // Sorting works from the day and time columns only, the ones whose menu bars offer it.
        if (column <= 9) control::sortTimerTable(timers);
        break;
      case ui::fKey(7):
        startTimerLine(c_.timer, timers, line, c_.timerStarts);
        // A test from the editor does not enter the run screen, so the mark of the line being
        // started is dropped at once.
        c_.timer.startingLine = -1;
        break;
      case ui::fKey(9):
        // A free line also refuses the insert, but silently; only a full table is reported.
        if (insertTimerLine(timers, line) == InsertResult::TableFull) {
          ui::showErrorText(s_, window_, tableFullText());
        }
        break;
      case ui::fKey(10):
        // The line is checked first, so no question appears for a free line that has nothing to
        // delete.
        if (entry.days != -1 && ui::confirmEnter(s_, window_, sjis("行削除 ? ")) == 1) {
          deleteTimerLine(timers, line);
        }
        break;
      // The return value is not needed: these keys leave the cursor in its column whether or not
      // they had a meaning there.
      default: timerFieldKey(entry, column, key, daysAtPass, programLines(entry.program)); break;
    }
    return false;
  }

  // A digit: brings a free line into use and starts the entry of a time
  // part, the program or a cue number.
  bool digitKey(data::TimerEntry& entry, int column, char digit) {
    // Has to be read before `bringIntoUse` turns -1 into 0, because `acceptProgram` gives a start
    // time only to a line that was free. The line stays in use even when the entry is then
    // abandoned.
    const bool wasFree = entry.days == -1;
    bringIntoUse(entry);
    if (column >= 7 && column <= 9) {
      // The part editor needs a real time to start from, so a line without one begins at 00:00:00,
      // and keeps that if the entry is given up.
      if (entry.startTime == data::kNoTime) entry.startTime = 0;
      TimeParts parts = splitStartTime(entry.startTime);
      if (!editTimePart(column - 7, parts, digit)) return false;
      // Only hour, minute and second pass through the editor; the tenth comes from the split and
      // is joined back unchanged.
      entry.startTime = joinTimeParts(parts);
      return true;
    }
    if (column == 10) {
      // The digit that opened the field is its first character, so it is not lost.
      std::string buffer(1, digit);
      if (!ui::editField(s_, window_, buffer, fieldX(10), fieldY(), ui::FieldKind::Decimal, 2, 1,
                         16))
        return false;
      const auto typed = ui::decimalValue(buffer);
      if (!typed || *typed < 1 || *typed > data::kPrograms) return false;
      // `acceptProgram` takes the number as typed and subtracts 1 itself, while the line count
      // needs the index: 3 typed asks for the length of program 2 in both.
      acceptProgram(entry, *typed, wasFree, programLines(*typed - 1));
      return true;
    }
    if (column == 13 || column == 14) {
      std::string buffer(1, digit);
      // Tenths limits: 1 to 99999.
      if (!ui::editField(s_, window_, buffer, fieldX(column), fieldY(), ui::FieldKind::Tenths, 6,
                         10, 999990)) {
        return false;
      }
      // The value goes on in tenths, the unit of the cue table: 12.3 is looked up as 123.
      const auto tenths = ui::scaledValue(buffer, 1);
      if (!tenths) return false;
      const int lines = programLines(entry.program);
      const bool ok = column == 13 ? acceptTopCue(entry, *tenths, c_.show.cueNumbers, lines)
                                   : acceptEndCue(entry, *tenths, c_.show.cueNumbers, lines);
      // The number is not among the program's lines or would put top and end in the wrong order.
      // The line is unchanged and the cursor stays for another try.
      if (!ok) {
        ui::showRangeError(s_, window_, 0);
        return false;
      }
      return true;
    }
    // A digit in any other column opens no field; its one effect is to have brought a free line
    // into use.
    return false;
  }

  int programLines(int program) { return c_.show.store.countProgramLines(program); }

  // Carries the time through a `ClockReading`, the form the field editor works on, and copies it
  // back only when the entry is accepted. Part 0, 1 or 2 is hour, minute or second.
  bool editTimePart(int part, TimeParts& parts, char digit) {
    platform::ClockReading time{};
    time.hour = static_cast<std::uint8_t>(parts.hour);
    time.minute = static_cast<std::uint8_t>(parts.minute);
    time.second = static_cast<std::uint8_t>(parts.second);
    std::string buffer(1, digit);
    // The position is the start of the whole time field for all three parts; `part` tells which of
    // them is typed.
    if (!ui::editTimePart(s_, window_, buffer, fieldX(7), fieldY(), part, time)) return false;
    parts.hour = time.hour;
    parts.minute = time.minute;
    parts.second = time.second;
    return true;
  }

  // The help page of the cursor's column: days, time, program, kind.
  void showHelp(int column) {
    // Columns 12 to 15 have no help page, so Tab does nothing there.
    if (column >= 0 && column <= 6) ui::showHelp(s_, ui::kHelpTimerDays);
    if (column >= 7 && column <= 9) ui::showHelp(s_, ui::kHelpTimerRange);
    if (column == 10) ui::showHelp(s_, ui::kHelpTimerProgram);
    if (column == 11) ui::showHelp(s_, ui::kHelpTimerTime);
  }

  // The list starts at window column 2, so the program field at position 31 is edited at column
  // 33.
  int fieldX(int column) const { return kEditorListX + timerColumn(column).position; }
  int fieldY() const { return kEditorListY + row_; }

  // Draws everything but the clock. The window comes first because it would cover the rest, and
  // the cursor field is coloured after the lines because their text would overwrite it.
  void drawAll() {
    ui::drawWindow(s_, window_);
    ui::selectWindow(s_, window_);
    s_.gotoXY(2, 1);
    s_.setForeground(ui::kLightCyan);
    s_.putString(sjis("ｽﾃｯﾌﾟ:"));
    drawListHeadings(s_, kEditorListY - 2);
    s_.gotoXY(8, 1);
    s_.setForeground(ui::kYellow);
    // Current line counted from 1, then lines in use. On the free row after three lines it reads 4
    // of 3.
    s_.print("%3d/%3d", list_.top + list_.row + 1, data::countTimerLines(c_.show.timers));
    for (int r = 0; r < kEditorRows; ++r) {
      s_.gotoXY(kEditorListX, kEditorListY + r);
      drawTimerLine(s_, c_.show, list_.top + r, true);
    }
    const TimerColumn& column = timerColumn(list_.col);
    s_.gotoXY(kEditorListX + column.position, kEditorListY + list_.row);
    s_.paintBackground(column.width, s_.scheme.selectionColour);
    ui::drawMenuBar(s_, sjis(column.menuBar));
    // Selected again so that later output lands in this window whatever the menu bar selected.
    ui::selectWindow(s_, window_);
  }

  void drawClock() {
    platform::ClockReading now{};
    platform::readClock(c_.clock, now);
    ui::selectWindow(s_, window_);
    s_.gotoXY(23, 1);
    s_.setForeground(ui::kLightCyan);
    const char* day = data::dayName(now.weekday);
    // An empty day name stands for a weekday that is not valid and is shown as a question mark.
    s_.print("%02d:%02d:%02d (%s)", now.hour, now.minute, now.second, *day ? day : "?");
  }

  ScreenServices& c_;
  ui::TextScreen& s_;
  ui::Window window_;
  ui::ListCursor list_;
  // Row of the last key that reached the line editing, not updated by keys the list cursor took.
  int row_ = 0;
  bool redraw_ = true;
};

// ---- The run screen ---------------------------------------------------

constexpr int kRunListX = 2;
constexpr int kRunListY = 7;
constexpr int kRunRows = 12;

// The weekly-timer run screen: prepared (the list cursor picks a line to
// test) or armed (today's lines start on time). A start by the timer, a
// test, a re-run or a contact hands over to the internal-clock run screen;
// back here a new cycle begins at once: the menu bar of the condition, the
// contact triggers armed, the whole window drawn again. The pass reads the
// clock, draws and polls, so draw has nothing left to do.
class RunScreen : public ui::Screen {
 public:
  // Window and list cursor are made here and released in the destructor, so they outlast `open`
  // and `close` and stay in place while the internal-clock screen runs on top.
  RunScreen(ScreenServices& c, bool atStartUp)
      : c_(c),
        s_(c.screen),
        timer_(c.timer),
        timers_(c.show.timers),
        atStartUp_(atStartUp),
        window_(ui::createWindow(sjis("週間タイマーによる実行"), ui::kScreenWindow, 5, 2, 74, 23,
                                 ui::kLightGreen, ui::kDarkGrey)) {
    list_ = ui::createListCursor(window_, kRunListX, kRunListY, 1, kRunRows, 0, 0);
  }
  ~RunScreen() override {
    ui::destroyListCursor(list_);
    ui::destroyWindow(s_, window_);
  }

  void open() override {
    // States are computed when there are none yet or the program has just started; otherwise those
    // of the running day are kept. `stateDay` then records the weekday they belong to.
    if (timer_.stateDay == -1 || atStartUp_) {
      const TimerNow now = readClock();
      computeTodayStates(timers_, now, true);
      timer_.stateDay = static_cast<std::int16_t>(now.weekday);
    }
    // At start-up the timer is armed without waiting for F5.
    timer_.timerArmed = atStartUp_ ? 1 : 0;
    timer_.startingLine = -1;
    // With no line started yet, F5 in the armed condition has nothing to run again.
    timer_.lastStarted = -1;
  }

  void pass() override {
    // True means a hand-over has just ended. Repeating here redraws the window and polls again
    // before the next key is read.
    while (passOnce()) {
    }
  }

  void draw() override {}

  // The same keys mean different things in the two conditions: F5 arms the timer when prepared but
  // repeats the last started line when armed. Escape asks first only when armed, since leaving
  // then stops the timer.
  bool key(std::uint16_t key) override {
    if (timer_.timerArmed == 0) {
      if (ui::listKey(list_, key) != 0) return true;
      switch (key) {
        case ui::kKeyEsc: return false;
        case ui::fKey(5):
          s_.beepOk();
          timer_.timerArmed = 1;
          // Arming changes the menu bar, which is drawn only at the start of a cycle.
          newCycle_ = true;
          break;
        case ui::fKey(7):
          // `drawList` sets the cursor line in every pass; it is -1 when the list is empty, and
          // then there is nothing to test.
          if (timer_.cursorLine != -1 &&
              ui::confirmYesNo(s_, window_, sjis("この行をテスト実行しますか ? ")) == 1) {
            s_.beepOk();
            startAndRun(timer_.cursorLine);
          }
          break;
        case ui::fKey(10): confirmBlackout(); break;
        default: break;
      }
      return true;
    }
    switch (key) {
      case ui::kKeyEsc:
        if (ui::confirmFinish(s_, window_) == 1) {
          timer_.timerArmed = 0;
          return false;
        }
        break;
      case ui::fKey(5):
        if (timer_.lastStarted != -1) {
          s_.beepOk();
          startAndRun(timer_.lastStarted);
        }
        break;
      case ui::fKey(10): confirmBlackout(); break;
      default: break;
    }
    return true;
  }

  // Takes back what the screen switched on: the mark of a starting line and the contact triggers.
  // The states are computed afresh, so the runs made here do not decide what happens later.
  void close() override {
    timer_.startingLine = -1;
    c_.contacts.setTriggersArmed(false);
    computeTodayStates(timers_, readClock(), true);
  }

 private:
  // One pass; true when it ended in a hand-over and a new cycle follows.
  bool passOnce() {
    if (newCycle_) {
      ui::drawMenuBar(s_, timer_.timerArmed != 0 ? sjis("$$$$前実行|$$$$ 暗転")
                                                 : sjis("$$$$ 開始|$テスト|$$ 暗転"));
      c_.contacts.setTriggersArmed(true);
      newCycle_ = false;
    }
    // One reading serves the whole pass: the time shown is the one the due lines are checked
    // against.
    const TimerNow now = readClock();
    drawPass(full_);
    full_ = false;
    if (timer_.timerArmed == 0) {
      // While prepared, no line starts by itself, and recomputing keeps the list in step with the
      // clock. While armed the states must stand, as they carry what has already been started.
      computeTodayStates(timers_, now, true);
    } else {
      const int line = pollTimer(timer_, timers_, now);
      if (line != -1) {
        startAndRun(line);
        // Contacts wait for the next pass, so one pass never makes two starts.
        return true;
      }
    }
    // Contacts are polled in both conditions, so they can start something even while the timer is
    // not armed.
    const int input = firstTriggered(c_.show, [this] { s_.beepOk(); });
    if (input >= 0 && fireContact(c_.show, c_.contacts, input) == 1) {
      handOver();
      return true;
    }
    return false;
  }

  // A start by the timer, a test or a re-run.
  void startAndRun(int line) {
    startTimerLine(timer_, timers_, line, c_.timerStarts);
    handOver();
    // Cleared only after the run screen has returned, so the mark stands during the whole run,
    // unlike in the editor's test.
    timer_.startingLine = -1;
  }

  // Returns only when the internal-clock screen is left. That screen has drawn over this one, so
  // both flags are set to bring back the window and the menu bar.
  void handOver() {
    control::runInternalClock(c_, kEntryStarted);
    c_.contacts.setTriggersArmed(true);
    full_ = true;
    newCycle_ = true;
  }

  void confirmBlackout() {
    if (ui::confirmYesNo(s_, window_, sjis("暗転してもいいですか ? ")) == 1)
      c_.timerStarts.blackoutAll();
  }

  // Keeps the raw reading in `reading_` for drawing and returns the converted one for the timer;
  // drawing before a first call would show zeros.
  TimerNow readClock() {
    platform::readClock(c_.clock, reading_);
    return timerNow(reading_);
  }

  // Redraws the changing parts in every pass and the fixed ones only on request. Every field here
  // therefore has to cover its own old content.
  void drawPass(bool full) {
    const WeeklyTimer& timer = timer_;
    const bool armed = timer.timerArmed != 0;
    if (full) drawFixed();
    ui::selectWindow(s_, window_);
    s_.setBackground(ui::kBrown);
    s_.gotoXY(12, 2);
    const char* day = data::dayName(reading_.weekday);
    // The weekday has no name, which is shown in red in place of the day.
    if (*day) {
      s_.setForeground(ui::kYellow);
      s_.putString(day);
      s_.putString(sjis("曜日"));
    } else {
      s_.setForeground(ui::kLightRed);
      s_.putString(sjis("?不正?"));
    }
    s_.gotoXY(23, 2);
    s_.setForeground(ui::kYellow);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", reading_.hour, reading_.minute,
                  reading_.second);
    s_.putFullWidth(time);
    s_.gotoXY(41, 2);
    if (armed) {
      s_.setForeground(ui::kYellow);
      s_.putString(sjis("実行中"));
    } else {
      s_.setForeground(ui::kLightRed);
      s_.putString(sjis("準備中"));
    }
    // Ends the brown heading rows; without it the rows below would take their background.
    s_.setBackground(window_.bodyColour);
    s_.gotoXY(45, 4);
    s_.setForeground(ui::kLightGreen);
    // Counts waiting lines over the whole table, which can differ from the number of rows listed.
    s_.print("total:%3d", countWaiting(c_.show.timers));
    s_.gotoXY(58, 4);
    ui::putPieces(s_, {masterPiece(c_.engine.grandMaster.load(), window_.bodyColour)});
    drawList(timer, armed);
  }

  void drawFixed() {
    ui::drawWindow(s_, window_);
    ui::selectWindow(s_, window_);
    for (int y = 1; y <= 3; ++y) {
      s_.gotoXY(1, y);
      s_.setBackground(ui::kBrown);
      s_.putSpaces(kInnerWidth);
    }
    s_.setBackground(window_.bodyColour);
    s_.gotoXY(1, 4);
    s_.setForeground(ui::kWhite);
    s_.print("%-*s", kInnerWidth, sjis("          本日の待機中プログラム").c_str());
    drawListHeadings(s_, 5);
  }

  void drawList(const WeeklyTimer& timer, bool armed) {
    const std::vector<int> lines = todaysLines(c_.show.timers, armed, timer.lastStarted);
    const int count = todaysLineCount(c_.show.timers);
    list_.rows = static_cast<std::int16_t>(count);
    list_.items = static_cast<std::int16_t>(count);
    list_.active = armed ? 0 : 1;
    // The list can become shorter between passes. If 5 lines remain with the cursor on index 7, it
    // goes to index 4; an empty list puts it back to the top.
    if (count == 0) {
      list_.top = 0;
      list_.row = 0;
    } else if (list_.top + list_.row >= count) {
      ui::listGoToRow(list_, count - 1);
    }
    // Stays -1 unless a row under the cursor is drawn below, and so throughout the armed
    // condition.
    c_.timer.cursorLine = -1;
    for (int r = 0; r < kRunRows; ++r) {
      const std::size_t k = static_cast<std::size_t>(list_.top + r);
      s_.gotoXY(kRunListX, kRunListY + r);
      if (k >= lines.size()) {
        // Blanks wipe the row of a line that has left the list, because the window itself is not
        // redrawn in each pass.
        s_.putSpaces(66);
        continue;
      }
      const int line = lines[k];
      if (armed) {
        s_.putChar(' ');
        // Everything is lit except the line started last, which marks it without a cursor.
        drawTimerLine(s_, c_.show, line, line != timer.lastStarted);
        continue;
      }
      if (r == list_.row) {
        s_.setForeground(ui::kLightGreen);
        s_.putChar('>');
        // Holds the table index and not the row, since F7 passes it straight to the start.
        c_.timer.cursorLine = static_cast<std::int16_t>(line);
      } else {
        s_.putChar(' ');
      }
      drawTimerLine(s_, c_.show, line, c_.show.timers[line].runState == data::TimerWaiting);
    }
  }

  ScreenServices& c_;
  ui::TextScreen& s_;
  WeeklyTimer& timer_;
  TimerTable& timers_;
  bool atStartUp_;
  ui::Window window_;
  ui::ListCursor list_;
  platform::ClockReading reading_{};
  // True at first, so the first pass draws the whole window, and its companion flag the menu bar.
  bool full_ = true;
  bool newCycle_ = true;
};

}  // namespace

const std::string& tableFullText() { return sjis("満杯で挿入できません"); }

void drawTimerLine(ui::TextScreen& s, const data::Show& show, int line, bool highlight) {
  if (line < 0 || line >= data::kTimerLines) return;
  for (const TimerCell& cell : timerLineCells(show.timers[line], highlight, show.cueNumbers)) {
    s.setForeground(cell.colour);
    s.putString(cell.text);
  }
}

void editWeeklyTimer(ScreenServices& context) {
  EditorScreen screen(context);
  ui::runScreen(context.screen, screen);
}

// The screen object lives until the run ends, and its destructor then removes the window.
void runWeeklyTimer(ScreenServices& context, bool atStartUp) {
  RunScreen screen(context, atStartUp);
  ui::runScreen(context.screen, screen);
}

// Polls once without drawing and without entering the internal-clock screen, in contrast to a
// start from the run screen. The clock is read anew on each call.
void pollWeeklyTimerStep(ScreenServices& context) {
  platform::ClockReading reading{};
  platform::readClock(context.clock, reading);
  pollAndStart(context.timer, context.show.timers, timerNow(reading), context.timerStarts);
}

}  // namespace dimoria::control
