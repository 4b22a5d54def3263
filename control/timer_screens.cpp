#include "control/timer_screens.h"

#include <algorithm>
#include <string>

#include "control/run_screen.h"
#include "control/timer_editor_keys.h"
#include "control/timer_lines.h"
#include "control/weekly_timer_screen.h"
#include "data/timer_table.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/list_cursor.h"
#include "ui/save_failure.h"
#include "ui/window.h"

namespace dimoria::control {

using platform::sjis;

namespace {

constexpr char kRule = 0x05;  // the vertical line-drawing character
constexpr int kInnerWidth = 68;

// The two heading rows above a timer list, from column 1 of rows y and y+1.
void drawListHeadings(ui::TextScreen& s, int y) {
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
constexpr int kEditorListY = 5;
constexpr int kEditorRows = 15;

class EditorScreen : public TimerEditorHooks {
 public:
  explicit EditorScreen(ScreenServices& c)
      : c_(c),
        s_(c.screen),
        window_(ui::createWindow(sjis("週間タイマーの設定"), 0x1301, 5, 1, 74, 23, 10, 8)) {}

  void run() {
    ui::drawWindow(s_, window_);
    list_ = ui::createListCursor(window_, kEditorListX, kEditorListY, kTimerColumns,
                                 kEditorRows, 1, kTimerColumns);
    list_.active = 1;
    c_.timerStarts.blackoutAll();
    bool redraw = true;
    for (;;) {
      const int rows = data::countTimerLines(c_.show.timers) + 1;
      list_.rows = static_cast<std::int16_t>(rows);
      list_.items = static_cast<std::int16_t>(rows * kTimerColumns);
      if (redraw) {
        drawAll();
        redraw = false;
      }
      drawClock();
      if (!s_.keyWaiting()) continue;
      const std::uint16_t key = s_.readCommandKey();
      if (ui::listKey(list_, key)) {
        redraw = true;
        continue;
      }
      const int line = list_.top + list_.row;
      const std::int16_t daysAtPass =
          line < data::kTimerLines ? c_.show.timers[line].days : std::int16_t{-1};
      row_ = list_.row;
      const TimerKeyResult result = timerEditorKey(c_.show.timers, c_.show.cueNumbers, line,
                                                   list_.col, key, daysAtPass, *this);
      if (result == TimerKeyResult::Leave) break;
      if (result == TimerKeyResult::MoveRight) ui::listRight(list_);
      redraw = true;
    }
    c_.timerStarts.blackoutAll();
    if (!c_.files.saveTimers()) ui::showSaveFailure(s_, c_.files.files());
    ui::destroyListCursor(list_);
    ui::destroyWindow(s_, window_);
  }

  // ---- TimerEditorHooks ----
  int programLines(int program) override { return c_.show.store.countProgramLines(program); }

  bool editTimePart(int part, TimeParts& parts, char digit) override {
    platform::ClockReading time{};
    time.hour = static_cast<std::uint8_t>(parts.hour);
    time.minute = static_cast<std::uint8_t>(parts.minute);
    time.second = static_cast<std::uint8_t>(parts.second);
    std::string buffer(1, digit);
    if (!ui::editTimePart(s_, window_, buffer, fieldX(7), fieldY(), part, time)) return false;
    parts.hour = time.hour;
    parts.minute = time.minute;
    parts.second = time.second;
    return true;
  }

  std::optional<int> editProgram(char digit) override {
    std::string buffer(1, digit);
    if (!ui::editField(s_, window_, buffer, fieldX(10), fieldY(), "d", 2, 1, 16)) return {};
    return ui::decimalValue(buffer);
  }

  std::optional<long> editCueNumber(int column, char digit) override {
    std::string buffer(1, digit);
    // "f1" limits are in tenths: 1 to 99999.
    if (!ui::editField(s_, window_, buffer, fieldX(column), fieldY(), "f1", 6, 10, 999990)) {
      return {};
    }
    const auto tenths = ui::scaledValue(buffer, 1);
    if (!tenths) return {};
    return *tenths;
  }

  void showRangeError() override { ui::showRangeError(s_, window_, 0); }
  void showTableFull() override { ui::showErrorText(s_, window_, tableFullText()); }
  bool confirmDelete() override { return ui::confirmEnter(s_, window_, sjis("行削除 ? ")) == 1; }

  void showHelp(TimerHelpPage page) override {
    switch (page) {
      case TimerHelpPage::Days: ui::showHelp(s_, ui::kHelpTimerDays); break;
      case TimerHelpPage::Time: ui::showHelp(s_, ui::kHelpTimerRange); break;
      case TimerHelpPage::Program: ui::showHelp(s_, ui::kHelpTimerProgram); break;
      case TimerHelpPage::Kind: ui::showHelp(s_, ui::kHelpTimerTime); break;
      case TimerHelpPage::None: break;
    }
  }

  void testStart(int line) override {
    startTimerLine(c_.timer, c_.show.timers, line, c_.timerStarts);
    c_.timer.startingLine = -1;
  }

 private:
  int fieldX(int column) const { return kEditorListX + timerColumn(column).position; }
  int fieldY() const { return kEditorListY + row_; }

  void drawAll() {
    ui::drawWindow(s_, window_);
    ui::selectWindow(s_, window_);
    s_.gotoXY(2, 1);
    s_.setForeground(ui::kLightCyan);
    s_.putString(sjis("ｽﾃｯﾌﾟ:"));
    drawListHeadings(s_, kEditorListY - 2);
    s_.gotoXY(8, 1);
    s_.setForeground(ui::kYellow);
    s_.print("%3d/%3d", list_.top + list_.row + 1, data::countTimerLines(c_.show.timers));
    for (int r = 0; r < kEditorRows; ++r) {
      s_.gotoXY(kEditorListX, kEditorListY + r);
      drawTimerLine(s_, c_.show, list_.top + r, true);
    }
    const TimerColumn& column = timerColumn(list_.col);
    s_.gotoXY(kEditorListX + column.position, kEditorListY + list_.row);
    s_.paintBackground(column.width, s_.scheme.selectionColour);
    ui::drawMenuBar(s_, sjis(column.menuBar));
    ui::selectWindow(s_, window_);
  }

  void drawClock() {
    platform::ClockReading now{};
    platform::readClock(c_.clock, now);
    ui::selectWindow(s_, window_);
    s_.gotoXY(23, 1);
    s_.setForeground(ui::kLightCyan);
    const char* day = data::dayName(now.weekday);
    s_.print("%02d:%02d:%02d (%s)", now.hour, now.minute, now.second, *day ? day : "?");
  }

  ScreenServices& c_;
  ui::TextScreen& s_;
  ui::Window window_;
  ui::ListCursor list_;
  int row_ = 0;
};

// ---- The run screen ---------------------------------------------------

constexpr int kRunListX = 2;
constexpr int kRunListY = 7;
constexpr int kRunRows = 12;

class RunScreen : public TimerScreenHooks {
 public:
  explicit RunScreen(ScreenServices& c)
      : c_(c),
        s_(c.screen),
        window_(ui::createWindow(sjis("週間タイマーによる実行"), 0x1301, 5, 2, 74, 23, 10, 8)) {
    list_ = ui::createListCursor(window_, kRunListX, kRunListY, 1, kRunRows, 0, 0);
  }
  ~RunScreen() override {
    ui::destroyListCursor(list_);
    ui::destroyWindow(s_, window_);
  }

  TimerNow readClock() override {
    platform::readClock(c_.clock, reading_);
    return timerNow(reading_);
  }

  void showMenuBar(bool armed) override {
    ui::drawMenuBar(s_, armed ? sjis("$$$$前実行|$$$$ 暗転") : sjis("$$$$ 開始|$テスト|$$ 暗転"));
  }

  void draw(const WeeklyTimer& timer, TimerNow, bool full) override {
    const bool armed = timer.timerArmed != 0;
    if (full) drawFixed();
    ui::selectWindow(s_, window_);
    s_.setBackground(ui::kBrown);
    s_.gotoXY(12, 2);
    const char* day = data::dayName(reading_.weekday);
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
    s_.setBackground(window_.bodyColour);
    s_.gotoXY(45, 4);
    s_.setForeground(ui::kLightGreen);
    s_.print("total:%3d", countWaiting(c_.show.timers));
    drawList(timer, armed);
  }

  bool keyWaiting() override { return s_.keyWaiting(); }
  std::uint16_t readCommandKey() override { return s_.readCommandKey(); }
  bool listKey(std::uint16_t key) override { return ui::listKey(list_, key) != 0; }
  bool confirmTest() override {
    return ui::confirmYesNo(s_, window_, sjis("この行をテスト実行しますか ? ")) == 1;
  }
  bool confirmBlackout() override {
    return ui::confirmYesNo(s_, window_, sjis("暗転してもいいですか ? ")) == 1;
  }
  bool confirmFinish() override { return ui::confirmFinish(s_, window_) == 1; }
  void beepOk() override { s_.beepOk(); }
  void setTriggersArmed(bool armed) override {
    c_.contacts.setTriggersArmed(armed);
  }
  bool fireTriggeredContact() override {
    const int input = firstTriggered(c_.show, [this] { s_.beepOk(); });
    if (input < 0) return false;
    return fireContact(c_.show, c_.contacts, input) == 1;
  }
  void runInternalClock() override {
    control::runInternalClock(c_, kEntryStarted);
  }

 private:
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
    if (count == 0) {
      list_.top = 0;
      list_.row = 0;
    } else if (list_.top + list_.row >= count) {
      ui::listGoToRow(list_, count - 1);
    }
    c_.timer.cursorLine = -1;
    for (int r = 0; r < kRunRows; ++r) {
      const std::size_t k = static_cast<std::size_t>(list_.top + r);
      s_.gotoXY(kRunListX, kRunListY + r);
      if (k >= lines.size()) {
        s_.putSpaces(66);
        continue;
      }
      const int line = lines[k];
      if (armed) {
        s_.putChar(' ');
        drawTimerLine(s_, c_.show, line, line != timer.lastStarted);
        continue;
      }
      if (r == list_.row) {
        s_.setForeground(ui::kLightGreen);
        s_.putChar('>');
        c_.timer.cursorLine = static_cast<std::int16_t>(line);
      } else {
        s_.putChar(' ');
      }
      drawTimerLine(s_, c_.show, line, c_.show.timers[line].runState == data::TimerWaiting);
    }
  }

  ScreenServices& c_;
  ui::TextScreen& s_;
  ui::Window window_;
  ui::ListCursor list_;
  platform::ClockReading reading_{};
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
  screen.run();
}

void runWeeklyTimer(ScreenServices& context, bool atStartUp) {
  RunScreen screen(context);
  runWeeklyTimerLoop(context.timer, context.show.timers, context.timerStarts, screen, atStartUp);
}

void pollWeeklyTimerStep(ScreenServices& context) {
  platform::ClockReading reading{};
  platform::readClock(context.clock, reading);
  pollAndStart(context.timer, context.show.timers, timerNow(reading), context.timerStarts);
}

}  // namespace dimoria::control
