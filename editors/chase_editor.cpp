/*
 * Edits one chase in a working copy and plays a chase in a test window. In the editor, keys go
 * through handle(), which changes the copy, writes it to the show's table and tells how much
 * draw() must repaint; the file is saved in close(). Steps hold scene slots, not scene numbers,
 * and a row past the last step takes new ones until the chase is full. The test is given only the
 * chase's index, so edits must be in the table before it starts; its parameters live in
 * EditorMemory.
 */
#include "editors/chase_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/run_screen.h"
#include "editors/editor_memory.h"
#include "editors/lists.h"
#include "editors/scene_editor.h"
#include "platform/system/interrupt_gate.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/window.h"
#include "ui/save_failure.h"
#include "ui/screen.h"

namespace dimoria::editors {

using platform::sjis;

namespace {

constexpr int kPageRows = 12;
constexpr int kUneditedMark = 0x01;

// Unused steps must be -1, since the zero left by value initialisation is itself a valid scene
// slot.
data::Chase emptyChase() {
  data::Chase chase{};
  for (int k = 0; k < data::kChaseSteps; ++k) chase.steps[k] = -1;
  return chase;
}

// After each key the whole window or only the list is drawn again.
class ChaseEditor : public ui::Screen {
 public:
  ChaseEditor(control::ScreenServices& s, int n)
      : s_(s),
        screen_(s.screen),
        window_(ui::createWindow(sjis("チェイス・データの編集"), ui::kScreenWindow, 9, 3, 54, 21,
                                 ui::kLightGreen, ui::kDarkGrey)),
        work_(emptyChase()),
        startChase_(n) {
    list_ = ui::createListCursor(window_, 2, 4, 1, kPageRows, data::kChaseSteps, 1);
  }

  void open() override {
    s_.runner.blackoutAll();
    // Any other number opens the editor without a chase: n_ stays -1 until F1 or F3 picks one.
    if (startChase_ >= 0 && startChase_ < data::kChases) take(startChase_);
    ui::listHome(list_);
    fullDrawing();
  }

  bool key(std::uint16_t key) override {
    if (key == ui::kKeyEsc) return false;
    // Nothing is painted here; draw() does the work later and clears the mark, so a pass without a
    // key repaints nothing.
    due_ = handle(key) ? Due::Window : Due::List;
    return true;
  }

  void draw() override {
    if (due_ == Due::Window) fullDrawing();
    if (due_ == Due::List) contents();
    due_ = Due::Nothing;
  }

  void close() override {
    // Each edit has already been written to the table, so saving the table is enough. A failure is
    // reported while the window is still up, and the editor closes all the same.
    if (!s_.files.saveChases()) ui::showSaveFailure(s_.screen, s_.files.files());
    s_.runner.blackoutAll();
    ui::drawWindowInactive(screen_, window_);
    ui::destroyListCursor(list_);
    ui::destroyWindow(screen_, window_);
  }

 private:
  bool hasChase() const { return n_ >= 0; }
  int index() const { return list_.top + list_.row; }

  void take(int n) {
    n_ = n;
    work_ = s_.show.chases[n];
    // Loops and index checks here trust stepCount as a bound on steps, so a larger count in the
    // record is cut down first.
    if (work_.stepCount > data::kChaseSteps) work_.stepCount = data::kChaseSteps;
    syncRows();
  }

  // The whole working copy goes into the table at once, so the players and
  // the chase test see a consistent chase.
  void writeBack() {
    if (n_ >= 0) s_.show.chases[n_] = work_;
  }

  void syncRows() {
    if (!hasChase()) return;
    // One row more than the steps, for appending: 5 steps give 6 rows, while a full chase of 50
    // gives 50 and has no empty row. After a delete the cursor is still in range, as it stood on a
    // used step.
    const int rows = std::min<int>(work_.stepCount + 1, data::kChaseSteps);
    list_.rows = list_.items = static_cast<std::int16_t>(rows);
  }

  void fullDrawing() {
    ui::drawWindow(screen_, window_);
    const int width = window_.right - window_.left;
    screen_.setForeground(ui::kLightCyan);
    screen_.gotoXY(2, 1);
    screen_.putString("No.:");
    screen_.gotoXY(10, 1);
    screen_.putString(sjis("名前:"));
    screen_.gotoXY(width - 8, 1);
    screen_.putString(sjis("ｻｲｽﾞ:"));
    screen_.gotoXY(2, 3);
    screen_.setTextStyle(0);
    // Widths count bytes, which match screen columns in Shift-JIS: half-width kana take one of
    // each, full-width characters two.
    screen_.print("%-42s", sjis(" ｽﾃｯﾌﾟ No.  名前").c_str());
    contents();
  }

  void contents() {
    ui::selectWindow(screen_, window_);
    // Leaves before the stage is touched, so without a chase no scene is started.
    if (!hasChase()) {
      ui::drawMenuBarAndStatus(screen_, sjis("ﾁｪｲｽNo|$ 一覧"));
      ui::showMessage(screen_, window_, sjis("チェイス番号を指定して下さい"));
      return;
    }
    ui::drawMenuBarAndStatus(screen_, sjis("ﾁｪｲｽNo| 名前| 一覧| ｼｰﾝ参| 逆順|$ 複写| ｼｰﾝ編|テスト"));
    ui::clearMessage(screen_, window_);
    const int width = window_.right - window_.left;
    screen_.setBackground(window_.bodyColour);
    screen_.setForeground(ui::kYellow);
    screen_.gotoXY(width - 3, 1);
    screen_.print("%2d", work_.stepCount);
    screen_.gotoXY(6, 1);
    screen_.print("%3d", n_ + 1);
    screen_.gotoXY(15, 1);
    // Padded to 20 columns so that a shorter name wipes out the longer one before it.
    screen_.print("%-20.20s", work_.name);
    for (int i = 0; i < kPageRows; ++i) {
      const int m = list_.top + i;
      screen_.gotoXY(list_.originX, list_.originY + i);
      screen_.setBackground(window_.bodyColour);
      // Three kinds of row: a used step, the empty row for appending, and blanks that erase what a
      // longer chase left behind. The empty row fills 3 + 2 + 4 + 2 + 20 = 31 columns, the same as
      // the blanks.
      if (m < work_.stepCount) {
        screen_.setForeground(ui::kYellow);
        screen_.print("%3d: ", m + 1);
        // Preset to -1 so that a step whose scene is not filled in shows -1 and a blank name.
        std::int16_t number = -1;
        char name[21] = {};
        s_.show.store.getScene(work_.steps[m], &number, name, nullptr);
        screen_.setForeground(ui::kWhite);
        screen_.print("%4d  ", number);
        if (number == -1) {
          screen_.putSpaces(22);
        } else if (static_cast<std::uint8_t>(name[0]) == kUneditedMark) {
          screen_.setForeground(ui::kLightRed);
          screen_.print("%-20s", sjis("< 未編集データ >").c_str());
        } else {
          screen_.print("%-20.20s", name);
        }
      } else if (m == work_.stepCount && m < data::kChaseSteps) {
        screen_.setForeground(ui::kBlue);
        screen_.print("%3d: %4s  %-20s", m + 1, "", "");
      } else {
        screen_.putSpaces(31);
      }
    }
    // The "%3d: " prefix takes 5 columns, so this marks the 4-column scene number, the same place
    // where typedScene() opens its field.
    screen_.gotoXY(list_.originX + 5, list_.originY + list_.row);
    screen_.paintBackground(4, screen_.scheme.selectionColour);
    // The cursor step's scene on stage at once; the empty row is dark.
    if (index() < work_.stepCount) {
      // Runs on each repaint of the list, not only on cursor moves, so the stage also comes back
      // after a help page, a test or another editor.
      s_.runner.startSceneFade(0, work_.steps[index()], -1, -1, 0, 'N');
    } else {
      s_.runner.blackoutAll();
    }
  }

  // Acts on a key; true when the whole window is to be drawn again.
  bool handle(std::uint16_t key) {
    // Taken before the key acts, so the edits below work on the step the cursor was on when the
    // key came.
    const int i = index();
    switch (key) {
      case ui::kKeyTab: ui::showHelp(screen_, ui::kHelpChaseEditor); return false;
      case ui::kKeyHome: ui::listHome(list_); return false;
      case ui::kKeyUp: ui::listUp(list_); return false;
      case ui::kKeyPgUp: ui::listPageUp(list_); return false;
      case ui::kKeyEnd: ui::listEnd(list_); return false;
      case ui::kKeyDown: ui::listDown(list_); return false;
      case ui::kKeyPgDn: ui::listPageDown(list_); return false;
      case ui::fKey(1): {
        std::string buffer;
        if (ui::editField(screen_, window_, buffer, 6, 1, ui::FieldKind::Decimal, 3, 1,
                          data::kChases)) {
          // Chases are numbered from 1 on screen and from 0 in the table: typing 4 loads index 3.
          // The dereference relies on editField() having accepted a number.
          take(*ui::decimalValue(buffer) - 1);
          ui::listHome(list_);
        }
        return true;
      }
      case ui::fKey(3): {
        const int chosen = chaseList(s_);
        if (chosen >= 0) {
          take(chosen);
          ui::listHome(list_);
        }
        return true;
      }
      case ui::fKey(8):
        // On the empty row, or without a chase, the scene editor is opened with -1 instead of a
        // slot.
        sceneEditor(s_, hasChase() && i < work_.stepCount ? work_.steps[i] : -1);
        return true;
      default: break;
    }
    // The keys above work without a chase; those below change or play the current one and would
    // index the table with -1.
    if (!hasChase()) return false;
    switch (key) {
      case ui::fKey(9): chaseTest(s_, n_); return true;
      case ui::kKeyCtrlY:
      case ui::kKeyDelete:
        // On the empty row there is nothing to delete, and neither the record nor the table is
        // touched.
        if (i < work_.stepCount) {
          deleteStep(work_, i);
          writeBack();
          syncRows();
        }
        return false;
      case ui::fKey(2): {
        // The length is bounded by the array, so a name without a terminator is not read past its
        // end.
        std::string buffer(work_.name, strnlen(work_.name, sizeof work_.name - 1));
        if (ui::editField(screen_, window_, buffer, 15, 1, ui::FieldKind::Text, 20, 0, 0)) {
          // Cleared first so that no tail of a longer old name stays in the record, which goes to
          // the file as it is; copying one byte less than the array keeps the terminator.
          std::memset(work_.name, 0, sizeof work_.name);
          std::memcpy(work_.name, buffer.data(), std::min(buffer.size(), sizeof work_.name - 1));
          writeBack();
        }
        return false;
      }
      case ui::fKey(4): {
        const int slot = sceneList(s_);
        if (slot >= 0) insertAndMoveOn(i, slot);
        return true;
      }
      case ui::fKey(5):
        if (ui::confirmYesNo(screen_, window_, sjis("ｽﾃｯﾌﾟを逆順にしますか? ")) == 1) {
          reverseSteps(work_);
          writeBack();
        }
        return false;
      case ui::fKey(7): {
        ui::showMessage(screen_, window_, sjis("複写ﾁｪｲｽ No.="));
        std::string buffer;
        // The field opens where the message left the screen cursor, so the prompt has to be shown
        // first.
        if (ui::editField(screen_, window_, buffer, screen_.whereX(), screen_.whereY(),
                          ui::FieldKind::Decimal, 3, 1, data::kChases)) {
          const data::Chase& source = s_.show.chases[*ui::decimalValue(buffer) - 1];
          // An empty source is ignored, so a mistyped number cannot wipe the chase. Otherwise the
          // whole record is taken, name included.
          if (source.stepCount != 0) {
            work_ = source;
            if (work_.stepCount > data::kChaseSteps) work_.stepCount = data::kChaseSteps;
            writeBack();
            syncRows();
            ui::listHome(list_);
          }
        }
        return true;
      }
      default:
        // A digit starts a scene number straight away, without a function key; other keys are
        // ignored.
        if (key >= '0' && key <= '9') typedScene(i, static_cast<char>(key));
        return false;
    }
  }

  void typedScene(int i, char digit) {
    // The digit that opened the field becomes its first character, so typing 12 gives 12 and not
    // 2.
    std::string buffer(1, digit);
    if (!ui::editField(screen_, window_, buffer, list_.originX + 5, list_.originY + list_.row,
                       ui::FieldKind::Decimal, 4, 0, 9999)) {
      return;
    }
    // The step stores the slot found: scene number 12 kept in slot 3 is inserted as 3.
    const int slot = s_.show.store.findSceneByNumber(*ui::decimalValue(buffer));
    if (slot < 0) {
      ui::showRangeError(screen_, window_, 0);
      return;
    }
    insertAndMoveOn(i, slot);
  }

  void insertAndMoveOn(int i, int slot) {
    insertStep(work_, i, slot);
    writeBack();
    // The row count must grow before the cursor moves: after an append the next row is the new
    // empty one, ready for another scene.
    syncRows();
    ui::listDown(list_);
  }

  control::ScreenServices& s_;
  ui::TextScreen& screen_;
  ui::Window window_;
  ui::ListCursor list_;
  // The chase being edited; it reaches the table only through writeBack().
  data::Chase work_;
  int startChase_;
  enum class Due { Nothing, List, Window } due_ = Due::Nothing;
  // Index of the chase in the table, -1 while none is chosen.
  int n_ = -1;
};

// ---- The chase test ------------------------------------------------------

class ChaseTest : public ui::Screen {
 public:
  ChaseTest(control::ScreenServices& s, int n)
      : s_(s),
        screen_(s.screen),
        memory_(s.memory.get<EditorMemory>()),
        n_(n),
        window_(ui::createWindow(sjis("チェイスのテスト実行"), ui::kScreenWindow, 41, 4, 78, 22,
                                 ui::kLightGreen, ui::kBrown)) {
    grid_ = ui::createListCursor(window_, 6, 4, 10, 12, 30, data::kControlChannels);
    grid_.cellFormat = 0;
    grid_.cellWidth = 2;
  }

  void open() override { s_.runner.blackoutAll(); }

  // The mix of player 0 is drawn at every pass.
  void draw() override {
    const int lastRow = window_.lastInnerRow();
    if (labelsDue_) {
      // The menu bar is redrawn only after a key, since help or the curve menu may have replaced
      // it; the levels are redrawn on each pass.
      grid_.active = 1;
      ui::drawMenuBarAndStatus(screen_, sjis("ｽﾃｯﾌﾟT| ｸﾛｽT| ｶｰﾌﾞ|$ 開始| 停止"));
      labelsDue_ = false;
    }
    drawPass(lastRow, window_.right - window_.left);
  }

  bool key(std::uint16_t key) override {
    const int lastRow = window_.lastInnerRow();
    ui::selectWindow(screen_, window_);
    // The parameter text ends at column 19, so this clears the rest of the row without touching
    // it.
    screen_.gotoXY(21, lastRow);
    screen_.putSpaces(window_.right - window_.left - 22);
    labelsDue_ = true;
    // The grid takes its own keys first; only what it leaves reaches Esc and the commands.
    if (ui::listKey(grid_, key)) return true;
    if (key == ui::kKeyEsc) return false;
    handle(key, lastRow);
    return true;
  }

  void close() override {
    s_.runner.blackoutAll();
    ui::drawWindowInactive(screen_, window_);
    ui::destroyListCursor(grid_);
    ui::destroyWindow(screen_, window_);
  }

 private:
  void drawPass(int lastRow, int width) {
    data::Level mix[data::kControlChannels];
    std::int16_t chase = -1;
    std::int16_t step = 0;
    std::int16_t crossFrom = 0;
    std::int16_t crossTo = 0;
    {
      // Mix, step and cross weights are copied under one hold so that they belong to the same
      // moment. The block ends before any drawing, which keeps the hold short.
      platform::GateHold hold(s_.show.gate);
      std::memcpy(mix, s_.engine.mix, sizeof mix);
      const engine::Player& p = s_.engine.players[0];
      chase = p.chase;
      step = p.step;
      crossFrom = p.crossFromWeight;
      crossTo = p.crossToWeight;
    }
    ui::drawLevelGrid(screen_, grid_, mix, false);
    screen_.setForeground(ui::kWhite);
    if (chase == -1) {
      screen_.gotoXY(1, 1);
      screen_.putSpaces(width - 1);
    } else {
      screen_.gotoXY(2, 1);
      screen_.print("%s%2d ", sjis("ｽﾃｯﾌﾟ:").c_str(), step + 1);
      const int bg = window_.bodyColour;
      for (const ui::TextPiece& piece :
           {control::barCell(crossFrom, 1, bg), control::barCell(crossTo, 2, bg)}) {
        screen_.setForeground(piece.fg);
        screen_.setBackground(piece.bg);
        screen_.putString(piece.text);
      }
      // The bar pieces set their own colours, so the window's background is put back for the text
      // that follows.
      screen_.setBackground(window_.bodyColour);
    }
    screen_.gotoXY(1, lastRow);
    screen_.setForeground(ui::kWhite);
    char text[16];
    screen_.putString(" ST:");
    // Ticks are 1/50 s: 4999 shows as 99.98, so a typed 99.99 does not read back the same.
    std::snprintf(text, sizeof text, "%5.2f", memory_.testStepTicks / 50.0);
    screen_.putUnderscored(text);
    screen_.putString(" XT:");
    std::snprintf(text, sizeof text, "%4.1f", memory_.testCrossTicks / 50.0);
    screen_.putUnderscored(text);
    screen_.print(":%c", memory_.testCurve);
  }

  void handle(std::uint16_t key, int lastRow) {
    switch (key) {
      case ui::kKeyTab: ui::showHelp(screen_, ui::kHelpChaseTest); break;
      case ui::fKey(1): {
        s_.runner.blackoutAll();
        std::string buffer;
        // Column 5 follows " ST:" and column 14 follows " XT:" in drawPass(), so both fields open
        // over the values they replace.
        if (ui::editStepTime(screen_, window_, buffer, 5, lastRow)) {
          const auto hundredths = ui::scaledValue(buffer, 2);
          // Text that gives no value leaves the old time in place.
          if (hundredths) {
            memory_.testStepTicks = static_cast<std::uint16_t>(stepTicksOfHundredths(*hundredths));
          }
        }
        break;
      }
      case ui::fKey(2): {
        s_.runner.blackoutAll();
        std::string buffer;
        if (ui::editField(screen_, window_, buffer, 14, lastRow, ui::FieldKind::Tenths, 4, 0,
                          999)) {
          const auto tenths = ui::scaledValue(buffer, 1);
          if (tenths) {
            memory_.testCrossTicks = static_cast<std::uint16_t>(crossTicksOfTenths(*tenths));
          }
        }
        break;
      }
      case ui::fKey(3): {
        ui::drawMenuBarAndStatus(screen_, sjis(" ﾉｰﾏﾙ|A ｶｰﾌﾞ|C ｶｰﾌﾞ|S ｶｰﾌﾞ|重ｶｰﾌﾞ"));
        std::uint16_t choice = 0;
        // Returning false ends the loop at the first key, whatever it is; a key other than F1 to
        // F5 keeps the present curve.
        ui::runKeys(screen_, nullptr, [&](std::uint16_t key) {
          choice = key;
          return false;
        });
        // In the order of the menu labels above, so F4 gives 'S'.
        static constexpr char kCurves[] = {'N', 'A', 'C', 'S', 'O'};
        for (int k = 1; k <= 5; ++k) {
          if (choice == ui::fKey(k)) memory_.testCurve = kCurves[k - 1];
        }
        break;
      }
      case ui::fKey(5):
        s_.runner.blackoutAll();
        s_.runner.startChase(0, n_, 0, 'N', memory_.testStepTicks, memory_.testCrossTicks,
                             memory_.testCurve);
        break;
      case ui::fKey(6): s_.runner.blackoutAll(); break;
      default: break;
    }
  }

  control::ScreenServices& s_;
  ui::TextScreen& screen_;
  // A reference, so times and curve outlast this window and are there for the next test.
  EditorMemory& memory_;
  int n_;
  ui::Window window_;
  ui::ListCursor grid_;
  bool labelsDue_ = true;
};

}  // namespace

// Shifts from the top down so that no step is overwritten before it is copied: slot 8 put at 2 in
// 0 1 2 3 4 gives 0 1 8 2 3 4. Keep i at or below stepCount; further on, the new step would lie
// outside the counted ones.
void insertStep(data::Chase& chase, int i, int slot) {
  if (i < 0 || i >= data::kChaseSteps) return;
  for (int k = data::kChaseSteps - 1; k > i; --k) chase.steps[k] = chase.steps[k - 1];
  chase.steps[i] = static_cast<std::int16_t>(slot);
  if (chase.stepCount < data::kChaseSteps) ++chase.stepCount;
}

// Closes the gap from i upwards: deleting step 1 of 4 3 2 1 0 leaves 4 2 1 0, with -1 in the freed
// place.
void deleteStep(data::Chase& chase, int i) {
  if (i < 0 || i >= chase.stepCount) return;
  for (int k = i; k + 1 < chase.stepCount; ++k) chase.steps[k] = chase.steps[k + 1];
  chase.steps[chase.stepCount - 1] = -1;
  --chase.stepCount;
}

void reverseSteps(data::Chase& chase) {
  const int count = std::min<int>(chase.stepCount, data::kChaseSteps);
  if (count <= 1) return;
  // Swaps pairs from both ends; with 5 steps, 0 and 4, then 1 and 3, while the middle one stays.
  for (int i = 0; i < count / 2; ++i) {
    const std::int16_t keep = chase.steps[i];
    chase.steps[i] = chase.steps[count - 1 - i];
    chase.steps[count - 1 - i] = keep;
  }
}

int stepTicksOfHundredths(int hundredths) {
  // floor(v x 50) from 99.99 s on, else rounded: v x 50 = hundredths / 2.
  return hundredths >= 9999 ? hundredths / 2 : (hundredths + 1) / 2;
}

// A tenth of a second is exactly 5 ticks, so nothing is rounded: 999 gives 4995.
int crossTicksOfTenths(int tenths) { return tenths * 5; }

void chaseEditor(control::ScreenServices& s, int n) {
  ChaseEditor editor(s, n);
  ui::runScreen(s.screen, editor);
}

void chaseTest(control::ScreenServices& s, int n) {
  ChaseTest test(s, n);
  ui::runScreen(s.screen, test);
}

}  // namespace dimoria::editors
