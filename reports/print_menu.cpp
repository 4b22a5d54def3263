/*
 * Lets the operator pick a report from a list, set its range in a row of numeric fields and send
 * it out with F5. The menu loop lends its window to one output screen at a time, and each screen
 * hands runFields a lambda that judges an entry and one that writes the report. Both capture the
 * screen's locals by reference, so the report gets the range as last accepted. Reports go out
 * through runReport, which adds the file and, without option X, the printer. The printer and the
 * last choice live in PrintMenuMemory and outlast the menu.
 */
#include "reports/print_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/cue_line.h"
#include "platform/text/sjis.h"
#include "reports/report_output.h"
#include "reports/report_writers.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/keys.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace dimoria::reports {

using platform::sjis;

namespace {

// The fields sit in the body, below the rule under the first row.
constexpr int kFieldRow = 4;
constexpr int kFieldColumn = 3;

// One numeric field of an output screen.
struct Field {
  const char* label;   // UTF-8, printed before the value
  int x = 0;           // where the value starts, set when drawn
  int width;           // cells of the value
  ui::FieldKind kind;  // Decimal, or Tenths for cue numbers
  // Limits for the field editor. A Tenths field counts in tenths, so a minimum of 10 stands for
  // cue 1.
  std::int32_t min, max;
  std::string text;  // the value as shown
};

// Clears the whole array and copies at most size - 1 bytes, so a long title is cut and the last
// byte stays zero.
void setTitle(ui::Window& w, const std::string& title) {
  std::memset(w.title, 0, sizeof w.title);
  std::memcpy(w.title, title.data(), std::min(title.size(), sizeof w.title - 1));
}

// Draws the fields one after another on a single row, each starting where the text before it
// ended. The start of a value is only known once its label is out, so a field must have been drawn
// before key() can pass its x to the editor.
void drawFields(ui::TextScreen& s, ui::Window& w, std::vector<Field>& fields, std::size_t current) {
  ui::selectWindow(s, w);
  s.gotoXY(kFieldColumn, kFieldRow);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    s.setForeground(ui::kWhite);
    s.putString(sjis(fields[i].label));
    fields[i].x = s.whereX();
    s.setForeground(i == current ? ui::kGreen : ui::kWhite);
    // Padded on the left to the field's width. A longer text is not cut and would push the
    // following fields to the right.
    s.print("%*s", fields[i].width, fields[i].text.c_str());
  }
  s.refreshScreen();
}

// Pads with blanks on the left: number(5, 4) gives three blanks and a 5.
std::string number(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", width, value);
  return text;
}

// What a screen makes of an entry the field editor accepted: kept, or
// refused with the range error and the old value left.
enum class Entry { Keep, Reject };

// The screen shared by the output screens: fields left and right, digits
// start an entry. `accept` gets the index of the field and the entered
// text; `report` runs on F5, which leaves the screen.
template <class Accept, class Report>
class FieldsScreen : public ui::Screen {
 public:
  // Keeps references to the services, the window and the fields, which must outlive the screen;
  // the two callables are copied.
  FieldsScreen(control::ScreenServices& s, ui::Window& w, std::vector<Field>& fields, Accept accept,
               Report report)
      : s_(s), w_(w), fields_(fields), accept_(accept), report_(report) {}

  void open() override { ui::drawMenuBarAndStatus(s_.screen, sjis("$$$$ 開始")); }
  // Returning false closes the screen, true keeps it open.
  bool key(std::uint16_t key) override {
    if (key == ui::kKeyEsc) return false;
    if (key == ui::fKey(5)) {
      // The report runs to its end inside this key call, and only then does the screen close.
      report_();
      return false;
    }
    // Without fields only Esc and F5 act. The test also keeps the modulo and the index below from
    // meeting a size of zero.
    if (fields_.empty()) return true;
    if (key == ui::kKeyLeft) {
      // Wraps around: with three fields, left from 0 goes to 2 and right from 2 goes to 0. The
      // index is unsigned, so 0 is tested before subtracting.
      current_ = current_ == 0 ? fields_.size() - 1 : current_ - 1;
      redraw_ = true;
    } else if (key == ui::kKeyRight) {
      current_ = (current_ + 1) % fields_.size();
      redraw_ = true;
    } else if ((key & 0xFF) >= '0' && (key & 0xFF) <= '9') {
      Field& f = fields_[current_];
      // The digit that opened the entry becomes the first character in the editor, so the operator
      // starts a new value instead of changing the old one.
      std::string buffer(1, static_cast<char>(key & 0xFF));
      if (ui::editField(s_.screen, w_, buffer, f.x, kFieldRow, f.kind, f.width, f.min, f.max)) {
        if (accept_(current_, buffer) == Entry::Reject) ui::showRangeError(s_.screen, w_, 0);
      }
      // Set whether or not the entry was accepted, so that the field's own text replaces what was
      // typed.
      redraw_ = true;
    }
    return true;
  }
  // Draws only after a change. The flag starts out true, so the first call shows the fields and
  // fills in their x.
  void draw() override {
    if (redraw_ && !fields_.empty()) drawFields(s_.screen, w_, fields_, current_);
    redraw_ = false;
  }

 private:
  control::ScreenServices& s_;
  ui::Window& w_;
  // The caller's vector, not a copy: accept_ rewrites the texts in it and the next draw shows
  // them.
  std::vector<Field>& fields_;
  Accept accept_;
  Report report_;
  std::size_t current_ = 0;
  bool redraw_ = true;
};

// Deduces the two lambda types for the class and returns only when the screen has closed, so the
// caller's locals that the lambdas refer to stay alive throughout.
template <class Accept, class Report>
void runFields(control::ScreenServices& s, ui::Window& w, std::vector<Field>& fields, Accept accept,
               Report report) {
  FieldsScreen<Accept, Report> screen(s, w, fields, accept, report);
  ui::runScreen(s.screen, screen);
}

// Runs one report into its file and the printer.
template <class Writer>
void runReport(control::ScreenServices& s, ui::Window& w, const std::string& fileName,
               Writer write) {
  // With option X the output gets a null printer and only gathers bytes for the file;
  // reportPrinter is then not called, so no printer is made.
  ReportOutput out(s.screen, w, s.optionX ? nullptr : &reportPrinter(s));
  // The writer may return early when the operator stops it. finish() runs all the same, so the job
  // is ended and the file holds the lines up to that point.
  write(out);
  // A report file that cannot be written is not reported: the printer has
  // had the lines all the same.
  out.finish(s.files.files(), s.showDirectory, fileName);
}

const char* printWord(bool optionX) { return optionX ? "レポート出力" : "印刷"; }

// The screen's title for its run, the menu's title back afterwards.
class TitleFor {
 public:
  // A null kind leaves the menu's own title standing, as the chase screen wants. The old title is
  // saved in either case, so the destructor can restore it without a test.
  TitleFor(ui::TextScreen& s, ui::Window& w, const char* kind, bool optionX) : w_(w) {
    std::memcpy(saved_, w.title, sizeof saved_);
    if (kind != nullptr) setTitle(w, sjis(kind) + sjis(printWord(optionX)));
    // The menu's list reaches below the window: clear it away first, so
    // that no window is left in front to be drawn again.
    s.paintDesktop();
    s.frontWindow = nullptr;
    ui::drawWindow(s, w);
  }
  // Puts back the bytes only; the menu loop draws the window again.
  ~TitleFor() { std::memcpy(w_.title, saved_, sizeof saved_); }
  TitleFor(const TitleFor&) = delete;
  TitleFor& operator=(const TitleFor&) = delete;

 private:
  ui::Window& w_;
  char saved_[sizeof(ui::Window::title)];
};

// The first line of program p whose cue number is n, -1 when none.
int lineOfCueNumber(const data::CueNumberTable& table, int p, std::int32_t n) {
  // Programs count from 0 here, while the operator's field shows 1 to 16.
  if (p < 0 || p >= data::kPrograms) return -1;
  // Searches the whole row, used or not, so the caller has to compare the result with the
  // program's length.
  for (int i = 0; i < data::kProgramLines; ++i) {
    if (table.numbers[p][i] == n) return i;
  }
  return -1;
}

}  // namespace

// Made on the first call and then kept, so a later change of the configuration does not reach it.
// A printer already placed in the memory is used as it is.
platform::Printer& reportPrinter(control::ScreenServices& s) {
  auto& memory = s.memory.get<PrintMenuMemory>();
  if (!memory.printer) memory.printer = platform::makePrinter(s.config.printer);
  return *memory.printer;
}

// Serves both scene reports: `dump` picks the title, the file kind and whether the levels are
// listed.
void runSceneOutput(control::ScreenServices& s, ui::Window& w, bool dump) {
  TitleFor title(s.screen, w, dump ? "シーンデータの" : "シーン名の", s.optionX);
  int smallest = 0;
  // The smallest number in use becomes the starting top: scenes 5, 12 and 30 open the fields on 5
  // and 3.
  const int used = s.show.store.countScenesFrom(0, &smallest);
  if (used == 0) {
    ui::showErrorText(s.screen, w, sjis("ｼｰﾝﾃﾞｰﾀがありません"));
    return;
  }
  int top = smallest;
  int count = used;
  std::vector<Field> fields = {
      {"ﾄｯﾌﾟ･ｼｰﾝNo.=", 0, 4, ui::FieldKind::Decimal, 0, 9999, number(top, 4)},
      {"  ｼｰﾝ数=", 0, 4, ui::FieldKind::Decimal, 1, 2000, number(count, 4)},
  };
  runFields(
      s, w, fields,
      [&](std::size_t field, const std::string& text) {
        // The two values are not checked against each other, since a count that runs past the last
        // scene simply lists what there is.
        const int value = ui::decimalValue(text).value_or(0);
        (field == 0 ? top : count) = value;
        fields[field].text = number(value, 4);
        return Entry::Keep;
      },
      [&] {
        runReport(s, w, reportFileName(dump ? "SDP" : "SCN"), [&](ReportOutput& out) {
          writeSceneReport(out, s.show, top, count, dump, s.optionX);
        });
      });
}

void runChaseOutput(control::ScreenServices& s, ui::Window& w) {
  TitleFor title(s.screen, w, nullptr, s.optionX);
  // Kept as the numbers shown, from 1. The report takes indexes, so 1 to 3 is passed as 0 to 2.
  int first = 1;
  int last = data::kChases;
  std::vector<Field> fields = {
      {"ﾁｪｲｽNo.=", 0, 3, ui::FieldKind::Decimal, 1, 200, number(first, 3)},
      {"～", 0, 3, ui::FieldKind::Decimal, 1, 200, number(last, 3)},
  };
  runFields(
      s, w, fields,
      [&](std::size_t field, const std::string& text) {
        const int value = ui::decimalValue(text).value_or(0);
        // Compared with the other bound as it stands, so equal bounds are refused too. Going from
        // 1 - 3 to 50 - 60 means entering the last chase first.
        if (field == 0 ? value >= last : value <= first) return Entry::Reject;
        (field == 0 ? first : last) = value;
        fields[field].text = number(value, 3);
        return Entry::Keep;
      },
      [&] {
        runReport(s, w, reportFileName("CHS"), [&](ReportOutput& out) {
          writeChaseReport(out, s.show, first - 1, last - 1, s.optionX);
        });
      });
}

void runCueOutput(control::ScreenServices& s, ui::Window& w) {
  TitleFor title(s.screen, w, "キュープログラムの", s.optionX);
  int program = 0;
  int first = 0;
  // A program without lines gives -1, and every cue entry is then refused because the length is 0.
  int last = s.show.store.countProgramLines(program) - 1;
  std::vector<Field> fields = {
      {"ﾌﾟﾛｸﾞﾗﾑNo.=", 0, 2, ui::FieldKind::Decimal, 1, 16, {}},
      {"  ｷｭｰNo.", 0, 6, ui::FieldKind::Tenths, 10, 999990, {}},
      {"～", 0, 6, ui::FieldKind::Tenths, 10, 999990, {}},
  };
  // Rewrites all three texts together, since a new program changes the cue numbers in both range
  // fields as well.
  auto show = [&] {
    fields[0].text = number(program + 1, 2);
    fields[1].text = data::cueNumberText(s.show.cueNumbers, program, first);
    fields[2].text = data::cueNumberText(s.show.cueNumbers, program, last);
  };
  show();
  runFields(
      s, w, fields,
      [&](std::size_t field, const std::string& text) {
        if (field == 0) {
          program = ui::decimalValue(text).value_or(1) - 1;
          // Line indexes of the previous program mean nothing in the new one, so the range goes
          // back to the whole program.
          first = 0;
          last = s.show.store.countProgramLines(program) - 1;
          show();
          return Entry::Keep;
        }
        // The table holds tenths, so 2.5 is looked up as 25. A text that cannot be scaled gives
        // line -1 and is refused below.
        const auto tenths = ui::scaledValue(text, 1);
        const int line = tenths ? lineOfCueNumber(s.show.cueNumbers, program, *tenths) : -1;
        const int length = s.show.store.countProgramLines(program);
        if (line < 0 || line >= length) return Entry::Reject;
        // The order is judged by line position, not by cue number, and the two lines must differ.
        if (field == 1 ? line >= last : line <= first) return Entry::Reject;
        (field == 1 ? first : last) = line;
        show();
        return Entry::Keep;
      },
      [&] {
        runReport(s, w, cueReportFileName(program), [&](ReportOutput& out) {
          writeCueReport(out, s.show, program, first, last, s.optionX);
        });
      });
}

void runTimerOutput(control::ScreenServices& s, ui::Window& w) {
  TitleFor title(s.screen, w, "週間タイマープログラムの", s.optionX);
  // An empty list leaves just F5 and Esc to act; the accept lambda is only there because runFields
  // needs one.
  std::vector<Field> none;
  runFields(
      s, w, none, [](std::size_t, const std::string&) { return Entry::Keep; },
      [&] {
        runReport(s, w, reportFileName("TPR"),
                  [&](ReportOutput& out) { writeTimerReport(out, s.show, s.optionX); });
      });
}

void runPatchOutput(control::ScreenServices& s, ui::Window& w) {
  TitleFor title(s.screen, w, "パッチの", s.optionX);
  std::vector<Field> none;
  runFields(
      s, w, none, [](std::size_t, const std::string&) { return Entry::Keep; },
      [&] {
        runReport(s, w, reportFileName("PAT"),
                  [&](ReportOutput& out) { writePatchReport(out, s.show); });
      });
}

void runPrintMenu(control::ScreenServices& s) {
  const char* menuTitle = s.optionX ? "データのレポート出力" : "データの印刷";
  ui::Window window = ui::createWindow(
      sjis(menuTitle), ui::kFrameBlock | ui::kRuleUnderFirstRow | ui::kRuleAboveLastRow, 11, 3, 66,
      12, ui::kCyan, ui::kDarkGrey);
  ui::PickList list;
  ui::createPickList(list, &window, sjis(s.optionX ? "出力データの選択" : "印刷データの選択"), 21,
                     5);
  for (const char* item : {"シーンの名前", "シーンデータのダンプ", "チェイスデータ",
                           "キュープログラム", "週間タイマープログラム", "パッチ"}) {
    ui::addPickItem(list, sjis(item));
  }
  s.runner.blackoutAll();
  s.screen.paintDesktop();
  auto& memory = s.memory.get<PrintMenuMemory>();
  // Each turn draws the bar and the window afresh, because an output screen has painted over them.
  for (;;) {
    ui::drawMenuBarAndStatus(s.screen);
    ui::drawWindow(s.screen, window);
    const int choice = ui::runPickList(s.screen, list, memory.choice);
    if (choice < 0) break;
    // Stored before the printer is asked, so the list opens on the same item after the not-ready
    // message too.
    memory.choice = choice;
    // With option X the test ends at its first half, and the printer is neither asked nor made.
    if (!s.optionX && !(reportPrinter(s).status() & platform::kPrinterNotBusy)) {
      ui::messageBox(s.screen, sjis("データの印刷"), sjis("プリンタの準備ができてません"), 0);
      continue;
    }
    switch (choice) {
      case 0: runSceneOutput(s, window, false); break;
      case 1: runSceneOutput(s, window, true); break;
      case 2: runChaseOutput(s, window); break;
      case 3: runCueOutput(s, window); break;
      case 4: runTimerOutput(s, window); break;
      case 5: runPatchOutput(s, window); break;
      default: break;
    }
  }
  // The list was created with the window's address, so it goes first.
  ui::destroyPickList(s.screen, list);
  ui::destroyWindow(s.screen, window);
}

}  // namespace dimoria::reports
