/*
 * Runs the two pop-up lists and words the message that tells where a scene is used. Each list is a
 * screen object that a small function creates, hands to the screen loop and then asks for its
 * result, which stays -1 unless Enter finds a record under the cursor. key() changes the state and
 * marks the screen as due, and draw() paints only when it is due. The cursor position comes from
 * EditorMemory at the start and goes back there in close(), so it is kept after Esc as well as
 * after Enter.
 */
#include "editors/lists.h"

#include <cstring>
#include <vector>

#include "data/cue_line.h"
#include "editors/editor_memory.h"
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

constexpr char kColumnRule = 0x1D;
constexpr int kPageRows = 12;
// A name that begins with this byte belongs to a scene not edited yet; the list shows a fixed red
// text in place of such a name.
constexpr int kUneditedMark = 0x01;

// The position is not checked against the present length of the list. When scenes have been
// deleted in the meantime it can lie past the end, and code that uses it has to allow for that, as
// cursorSlot() does.
void restore(ui::ListCursor& c, const ListPosition& p) {
  c.row = p.row;
  c.top = p.top;
}

ListPosition remember(const ui::ListCursor& c) { return {c.row, c.top}; }

bool isDigitKey(std::uint16_t key) { return key >= '0' && key <= '9'; }

// Drawn after each key; Enter leaves with the slot under the cursor.
class SceneListScreen : public ui::Screen {
 public:
  explicit SceneListScreen(control::ScreenServices& s)
      : s_(s),
        screen_(s.screen),
        window_(ui::createWindow(sjis("シーン・データの一覧"),
                                 ui::kScreenWindow | ui::kShadowByColour, 37, 4, 72, 22,
                                 ui::kLightGreen, ui::kBrown)) {
    // The list starts with no rows, because the number of scenes is known only after build() has
    // read the store.
    list_ = ui::createListCursor(window_, 2, 4, 1, kPageRows, 0, 0);
    restore(list_, s.memory.get<EditorMemory>().sceneList);
  }

  void open() override { build(); }

  int result = -1;

  bool key(std::uint16_t key) override {
    due_ = true;
    ui::clearMessage(screen_, window_);
    if (ui::listKey(list_, key)) return true;
    switch (key) {
      case ui::kKeyEsc: return false;
      case ui::kKeyTab: ui::showHelp(screen_, ui::kHelpSceneList); break;
      case ui::kKeyEnter: result = cursorSlot(); return false;
      case ui::fKey(5):
        // remove() changes the store but not the vectors; build() then brings rows, order and
        // total up to date.
        remove();
        build();
        break;
      default:
        if (isDigitKey(key)) jump(static_cast<char>(key));
        break;
    }
    return true;
  }

  void draw() override {
    if (!due_) return;
    due_ = false;
    drawRows();
  }

  void close() override {
    s_.memory.get<EditorMemory>().sceneList = remember(list_);
    ui::drawWindowInactive(screen_, window_);
    ui::destroyListCursor(list_);
    ui::destroyWindow(screen_, window_);
  }

 private:
  int count() const { return static_cast<int>(slots_.size()); }
  int cursorIndex() const { return list_.top + list_.row; }
  // Turns the cursor position into a store slot. The answer is -1 when no scene stands there, as
  // in an empty list or with a remembered position past the end.
  int cursorSlot() const {
    const int k = cursorIndex();
    return k >= 0 && k < count() ? slots_[static_cast<std::size_t>(k)] : -1;
  }

  // Reads the store afresh and fills two parallel vectors: numbers_[k] and slots_[k] belong to the
  // same row, so whatever reorders one must reorder the other.
  void build() {
    ui::drawWindow(screen_, window_);
    screen_.gotoXY(2, 3);
    screen_.setTextStyle(0);
    std::string heading = " No.";
    heading += kColumnRule;
    heading += sjis("  名前");
    screen_.print("%-31s", heading.c_str());

    numbers_.clear();
    slots_.clear();
    for (int slot = 0; slot < data::kSceneSlots; ++slot) {
      std::int16_t number = -1;
      // A number of -1 marks a free slot, which gets no row.
      if (!s_.show.store.getScene(slot, &number, nullptr, nullptr) || number == -1) continue;
      numbers_.push_back(number);
      slots_.push_back(static_cast<std::int16_t>(slot));
    }
    // The exchange sort keeps the order the list has always shown for
    // scenes that share a number.
    const int n = count();
    // The sort is not stable, so a stable one would change the order of equal numbers. With
    // numbers 5, 5, 3 in slots 0, 1, 2 the 3 changes places with the first 5, and the rows become
    // slots 2, 1, 0.
    for (int l = 0; l + 1 < n; ++l) {
      for (int i = l + 1; i < n; ++i) {
        if (numbers_[i] < numbers_[l]) {
          std::swap(numbers_[i], numbers_[l]);
          std::swap(slots_[i], slots_[l]);
        }
      }
    }
    // With a single column the count of rows and the count of items are the same.
    list_.rows = list_.items = static_cast<std::int16_t>(n);

    ui::selectWindow(screen_, window_);
    screen_.setBackground(window_.bodyColour);
    screen_.gotoXY(15, 1);
    screen_.setForeground(ui::kLightCyan);
    screen_.putString("total:");
    screen_.setForeground(ui::kYellow);
    screen_.print("%4d", n);
    screen_.setForeground(ui::kLightCyan);
    screen_.print("/%d", data::kSceneSlots);
  }

  void drawRows() {
    ui::drawMenuBarAndStatus(screen_, sjis("$$$$ 削除"));
    ui::selectWindow(screen_, window_);
    list_.active = 1;
    for (int l = 0; l < kPageRows; ++l) {
      const int k = list_.top + l;
      screen_.gotoXY(list_.originX, list_.originY + l);
      screen_.setBackground(window_.bodyColour);
      if (k >= count()) {
        screen_.putSpaces(27);
        continue;
      }
      const int slot = slots_[static_cast<std::size_t>(k)];
      std::int16_t number = -1;
      char name[21] = {};
      // Number and name are read from the store again at each draw; only the order of the slots is
      // kept between draws.
      s_.show.store.getScene(slot, &number, name, nullptr);
      screen_.setForeground(ui::kWhite);
      screen_.print("%4d : ", number);
      if (static_cast<std::uint8_t>(name[0]) == kUneditedMark) {
        screen_.setForeground(ui::kLightRed);
        screen_.print("%-20s", sjis("< 未編集データ >").c_str());
      } else {
        screen_.print("%-20.20s", name);
      }
      // Only the cursor's scene is searched for uses, and the answer is kept in cursorUsed_ for
      // remove(). The message is written elsewhere in the window, so the output position is set
      // again before the four digits of the number are highlighted.
      if (l == list_.row) {
        const std::string usage = sceneUsageText(s_, slot, &cursorUsed_);
        ui::showMessage(screen_, window_, usage);
        screen_.gotoXY(list_.originX, list_.originY + l);
        screen_.paintBackground(4, screen_.scheme.selectionColour);
      }
    }
    if (cursorSlot() < 0) cursorUsed_ = false;
  }

  // Relies on the cursorUsed_ that the last draw() found, so a draw has to come between moving the
  // cursor and deleting.
  void remove() {
    const int slot = cursorSlot();
    if (slot < 0) return;
    if (cursorUsed_) {
      screen_.beepError();
      return;
    }
    if (ui::confirmYesNo(screen_, window_, sjis("削除していいですか? ")) != 1) return;
    s_.show.store.clearScene(slot);
    // The scene has already left the store at this point; a failed save is reported but does not
    // bring it back.
    if (s_.files.saveScene(slot) != 1) ui::showSaveFailure(s_.screen, s_.files.files());
    // count() still includes the deleted scene here. With two rows and the cursor on index 1, 1 >=
    // 2 - 1 holds and the cursor moves up to index 0, so it does not end up below the shortened
    // list.
    if (cursorIndex() >= count() - 1) ui::listUp(list_);
  }

  void jump(char digit) {
    // The digit that started the jump becomes the first character of the field, so typing 117
    // needs no key beforehand.
    std::string buffer(1, digit);
    if (!ui::editField(screen_, window_, buffer, list_.originX, list_.originY + list_.row,
                       ui::FieldKind::Decimal, 4, 0, 9999)) {
      return;
    }
    const int wanted = *ui::decimalValue(buffer);
    // When several scenes share the number, the cursor goes to the first of them in list order.
    for (int k = 0; k < count(); ++k) {
      if (numbers_[static_cast<std::size_t>(k)] == wanted) {
        ui::listGoToRow(list_, k);
        return;
      }
    }
    ui::showErrorText(screen_, window_, sjis("見つかりません"));
    ui::clearMessage(screen_, window_);
  }

  control::ScreenServices& s_;
  ui::TextScreen& screen_;
  ui::Window window_;
  ui::ListCursor list_;
  std::vector<std::int16_t> numbers_;
  std::vector<std::int16_t> slots_;
  bool cursorUsed_ = false;
  // True from the start, so that the list is painted once before any key arrives.
  bool due_ = true;
};

}  // namespace

// Searches the programs in order and stops at the first that holds the slot, then asks for a chase
// as well. Both uses can appear in one text, and used is set when either was found; a null used is
// allowed.
std::string sceneUsageText(control::ScreenServices& s, int slot, bool* used) {
  int program = -1;
  int line = -1;
  for (int p = 0; p < data::kPrograms && program < 0; ++p) {
    const int found = s.show.store.findSceneInProgram(p, slot);
    if (found >= 0) {
      program = p;
      line = found;
    }
  }
  const int chase = data::findSceneInChases(s.show.chases, slot);
  if (used) *used = program >= 0 || chase >= 0;
  if (program < 0 && chase < 0) return sjis("未使用");
  std::string text = sjis("使用中");
  char part[32];
  if (program >= 0) {
    // Programs and chases count from 0 inside and from 1 on the screen: program 1 and chase 6 read
    // as "Cue[ 2:" and "Chase[  7]".
    std::snprintf(part, sizeof part, " Cue[%2d:", program + 1);
    text += part;
    text += data::cueNumberText(s.show.cueNumbers, program, line);
    text += "]";
  }
  if (chase >= 0) {
    std::snprintf(part, sizeof part, " Chase[%3d]", chase + 1);
    text += part;
  }
  return text;
}

int sceneList(control::ScreenServices& s) {
  SceneListScreen screen(s);
  ui::runScreen(s.screen, screen);
  return screen.result;
}

namespace {

// Drawn after each key; Enter leaves with the chase under the cursor.
class ChaseListScreen : public ui::Screen {
 public:
  // The length is fixed, since empty chases have rows too. Row k is chase index k, so no table of
  // slots is needed and a remembered position cannot outlive its row.
  explicit ChaseListScreen(control::ScreenServices& s)
      : s_(s),
        window(ui::createWindow(sjis("チェイス・データ一覧"),
                                ui::kScreenWindow | ui::kShadowByColour, 39, 4, 72, 22,
                                ui::kLightGreen, ui::kBrown)),
        list(ui::createListCursor(window, 2, 4, 1, kPageRows, data::kChases, data::kChases)) {}

  void open() override {
    ui::TextScreen& screen = s_.screen;
    ui::drawWindow(screen, window);
    screen.gotoXY(2, 3);
    screen.setTextStyle(0);
    std::string heading = " No.";
    heading += kColumnRule;
    heading += sjis("  名前               ｻｲｽﾞ");
    screen.putString(heading);
    restore(list, s_.memory.get<EditorMemory>().chaseList);
  }

  void draw() override;
  bool key(std::uint16_t key) override;
  void close() override {
    s_.memory.get<EditorMemory>().chaseList = remember(list);
    ui::drawWindowInactive(s_.screen, window);
    ui::destroyListCursor(list);
    ui::destroyWindow(s_.screen, window);
  }

  int result = -1;

 private:
  control::ScreenServices& s_;
  ui::Window window;
  ui::ListCursor list;
  bool due_ = true;
};

void ChaseListScreen::draw() {
  if (!due_) return;
  due_ = false;
  ui::TextScreen& screen = s_.screen;
  control::ScreenServices& s = s_;
  {
    ui::drawMenuBarAndStatus(screen);
    ui::selectWindow(screen, window);
    list.active = 1;
    for (int i = 0; i < kPageRows; ++i) {
      const int c = list.top + i;
      screen.gotoXY(list.originX, list.originY + i);
      screen.setBackground(window.bodyColour);
      // A jump to the last chase can put it at the top of the page; the rows below it are then
      // blanked to remove what stood there before.
      if (c >= data::kChases) {
        screen.putSpaces(30);
        continue;
      }
      const data::Chase& chase = s.show.chases[c];
      // A chase without steps is shown in blue to set it apart from those in use.
      screen.setForeground(chase.stepCount == 0 ? ui::kBlue : ui::kWhite);
      screen.print("%3d : %-20.20s %2d", c + 1, chase.name, chase.stepCount);
    }
    screen.gotoXY(list.originX, list.originY + list.row);
    screen.paintBackground(3, screen.scheme.selectionColour);
  }
}

bool ChaseListScreen::key(std::uint16_t key) {
  ui::TextScreen& screen = s_.screen;
  due_ = true;
  if (ui::listKey(list, key)) return true;
  if (key == ui::kKeyEsc) return false;
  if (key == ui::kKeyTab) {
    ui::showHelp(screen, ui::kHelpChaseList);
  } else if (key == ui::kKeyEnter) {
    const int c = list.top + list.row;
    result = c >= 0 && c < data::kChases ? c : -1;
    return false;
  } else if (isDigitKey(key)) {
    std::string buffer(1, static_cast<char>(key));
    if (ui::editField(screen, window, buffer, list.originX, list.originY + list.row,
                      ui::FieldKind::Decimal, 3, 0, data::kChases)) {
      // Chases are numbered from 1 on the screen, so 57 goes to row 56. The field also accepts 0,
      // which moves nothing.
      const int n = *ui::decimalValue(buffer);
      if (n >= 1) ui::listGoToRow(list, n - 1);
    }
  }
  return true;
}

}  // namespace

int chaseList(control::ScreenServices& s) {
  ChaseListScreen screen(s);
  ui::runScreen(s.screen, screen);
  return screen.result;
}

}  // namespace dimoria::editors
