/*
 * Edits one scene at a time as a working copy and shows its levels on the output while they
 * change. Keys act on work_, and writeBack() puts it into its slot and saves it; this happens on
 * leaving and before an action that moves to another scene, so Esc keeps the edits. While slot_ is
 * -1 no scene is loaded and the scene keys do nothing. Taking levels from the external input runs
 * as a screen of its own, on a separate copy that is adopted only when the user keeps it.
 */
#include "editors/scene_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "editors/channel_list.h"
#include "editors/lists.h"
#include "platform/system/interrupt_gate.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/pick_list.h"
#include "ui/save_failure.h"
#include "ui/screen.h"

namespace dimoria::editors {

using platform::sjis;

namespace {

constexpr int kMaxNumber = 9999;
constexpr int kUneditedMark = 0x01;

// One way of showing the levels: how many channels stand in a row, how wide a cell is, and where
// the window's right edge must lie to fit them.
struct DisplayMode {
  const char* pickText;
  int columns;
  int rightEdge;
  int cellFormat;  // 0 percent, 1 level 0-255
  int cellWidth;
};

// The index in this table is what the settings store as sceneViewMode and what the pick list
// returns, so changing the order would change the meaning of saved settings.
constexpr DisplayMode kModes[kDisplayModes] = {
    {"２０Ch. 100段階", 20, 74, 0, 2}, {"１６Ch. 100段階", 16, 62, 0, 2},
    {"１２Ch. 100段階", 12, 54, 0, 2}, {"  ８Ch. 100段階", 8, 54, 0, 2},
    {"  ６Ch. 100段階", 6, 54, 0, 2},  {"１２Ch. 256段階", 12, 62, 1, 3},
    {"１０Ch. 256段階", 10, 54, 1, 3}, {"  ８Ch. 256段階", 8, 54, 1, 3},
};

// Rounds to the nearest percent: level 127 is 49.8 percent and shows as 50.
int percentOf(int level) { return static_cast<int>(std::floor(level / 255.0 * 100.0 + 0.5)); }
// Used for typed percentages and rounds to the nearest level: 50 percent is 127.5 and becomes 128.
int levelOfPercent(int percent) {
  return static_cast<int>(std::floor(percent / 100.0 * 255.0 + 0.5));
}
// Used by the U and D keys and cuts off the fraction: 50 percent gives 127 here, not 128. The loss
// is under one level, less than half a percent, so percentOf() still gives back the same
// percentage and repeated steps move on by one percent each.
int steppedLevel(int percent) { return static_cast<int>(percent / 100.0 * 255.0); }

data::Scene emptyScene() {
  data::Scene scene{};
  scene.number = -1;
  return scene;
}

// Fills the rest with zeros and takes at most 20 bytes, so the name stays terminated and no old
// characters remain behind it.
void copyName(char (&to)[21], const std::string& from) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from.data(), std::min(from.size(), sizeof to - 1));
}

// Drawn after each key.
class SceneEditor : public ui::Screen {
 public:
  SceneEditor(control::ScreenServices& s, int slot)
      : s_(s),
        screen_(s.screen),
        window_(ui::createWindow(sjis("シーン・データの編集"), ui::kScreenWindow, 7, 2, 74, 23,
                                 ui::kLightGreen, ui::kDarkGrey)),
        work_(emptyScene()),
        startSlot_(slot) {
    grid_ = ui::createListCursor(window_, 6, 4, 20, 15, 15, data::kControlChannels);
  }

  void open() override {
    // Replaces the 20-column shape from the constructor with the saved one, before anything is
    // drawn. A saved mode outside the table leaves the 20 columns in place.
    setDisplayMode(s_, grid_, s_.show.settings.sceneViewMode);
    s_.runner.blackoutAll();
    if (startSlot_ >= 0) load(startSlot_, true);
  }

  bool key(std::uint16_t key) override {
    due_ = true;
    ui::clearMessage(screen_, window_);
    if (ui::listKey(grid_, key)) return true;
    if (key == ui::kKeyEsc) return false;
    // The keys that work without a scene are tried first; the others are reached only once a scene
    // is loaded, because they change work_ or write it to a slot.
    anyTimeKey(key) || (slot_ >= 0 && sceneKey(key));
    return true;
  }

  void draw() override {
    if (!due_) return;
    due_ = false;
    drawScreen();
  }

  void close() override {
    // Esc comes through here too, so leaving the editor stores the edits and does not discard
    // them.
    writeBack();
    // The display mode chosen with F9 is kept in the settings and reaches the disk only here.
    if (!s_.files.saveSettings()) ui::showSaveFailure(s_.screen, s_.files.files());
    s_.runner.blackoutAll();
    ui::drawWindowInactive(screen_, window_);
    ui::destroyListCursor(grid_);
    ui::destroyWindow(screen_, window_);
  }

 private:
  bool hasScene() const { return slot_ >= 0; }
  bool boardPresent() const { return s_.engine.boardPresent.load() != 0; }
  bool percentMode() const { return grid_.cellFormat == 0; }

  void drawScreen() {
    if (hasScene()) {
      ui::drawMenuBarAndStatus(screen_,
                               sjis("ｼｰﾝNo.| 名前| 一覧|No.+１|外入力|外修正| 複写|+1複写|表示換"));
      // Keys 5 and 6 read the external input, which needs the board; sceneKey() ignores them when
      // it is absent.
      if (!boardPresent()) {
        ui::highlightMenuKey(screen_, 5);
        ui::highlightMenuKey(screen_, 6);
      }
    } else {
      ui::drawMenuBarAndStatus(screen_, sjis("ｼｰﾝNo.|$ 一覧|$$$$$表示換"));
    }
    grid_.active = hasScene() ? 1 : 0;
    drawSceneHeader(s_, grid_, work_);
    if (!hasScene()) ui::showMessage(screen_, window_, sjis("シーン番号を指定して下さい"));
    // Each draw sends the working levels out, so an edit is visible at once and before it is
    // stored. Without a scene these are all zero.
    s_.runner.showLevelsNow(0, work_.levels);
  }

  // The working copy goes back to its slot, and to the file when stored.
  void writeBack() {
    if (slot_ < 0) return;
    // The file is written only after the store has accepted the record.
    if (s_.show.store.putSceneRecord(slot_, work_) && s_.files.saveScene(slot_) != 1) {
      ui::showSaveFailure(s_.screen, s_.files.files());
    }
  }

  // Makes the slot the scene being edited; a slot that cannot be read
  // leaves the current scene in place.
  void load(int slot, bool dropUneditedMark) {
    data::Scene record{};
    if (!s_.show.store.getSceneRecord(slot, &record)) return;
    // The mark is removed from the working copy only. It leaves the store with the next
    // writeBack(), so a scene opened this way no longer counts as unedited, even if nothing was
    // changed.
    if (dropUneditedMark && static_cast<std::uint8_t>(record.name[0]) == kUneditedMark) {
      std::memset(record.name, 0, sizeof record.name);
    }
    work_ = record;
    slot_ = slot;
  }

  // The slot of the scene being edited is empty now (the list deleted it).
  bool editedSceneDeleted() const {
    if (slot_ < 0) return false;
    data::Scene stored{};
    return s_.show.store.getSceneRecord(slot_, &stored) && stored.number == -1;
  }

  void noRoom() { ui::showErrorText(screen_, window_, sjis("もう登録できません")); }

  bool anyTimeKey(std::uint16_t key) {
    switch (key) {
      case ui::kKeyTab: ui::showHelp(screen_, ui::kHelpSceneEditor); return true;
      case ui::fKey(1): {
        // Written back before a number is asked for, since load() is going to replace the working
        // copy.
        writeBack();
        std::string buffer;
        if (!ui::editField(screen_, window_, buffer, 6, 1, ui::FieldKind::Decimal, 4, 0,
                           kMaxNumber))
          return true;
        const int slot = findOrCreateScene(s_, *ui::decimalValue(buffer));
        if (slot < 0) {
          noRoom();
        } else {
          load(slot, true);
        }
        return true;
      }
      case ui::fKey(3): {
        // The list reads the store, so the current edits must be there before it opens.
        writeBack();
        const int slot = sceneList(s_);
        if (editedSceneDeleted()) {
          // Deleted in the list: writing the working copy back would bring
          // it back into its slot without a word.
          slot_ = -1;
          work_ = emptyScene();
        }
        if (slot >= 0) load(slot, true);
        // drawSceneHeader() writes its labels only when the window is not current, so clearing
        // this makes it draw them again after the pop-up covered the screen.
        window_.isCurrent = 0;
        return true;
      }
      case ui::fKey(9): {
        const int mode = pickDisplayMode(s_, window_);
        if (mode >= 0) {
          s_.show.settings.sceneViewMode = static_cast<std::int16_t>(mode);
          setDisplayMode(s_, grid_, mode);
        }
        // The number of columns may have changed, so the cursor starts again at the first channel.
        // The desktop is painted anew because the window may now be narrower than before.
        ui::listHome(grid_);
        window_.isCurrent = 0;
        screen_.paintDesktop();
        return true;
      }
      default: return false;
    }
  }

  bool sceneKey(std::uint16_t key) {
    const int cell = ui::listIndex(grid_);
    // An index beyond the last channel falls back to the first, so that the reference stays inside
    // the array.
    data::Level& level = work_.levels[cell < data::kControlChannels ? cell : 0];
    switch (key) {
      case ui::kKeySpace:
      case ui::kKeyDelete:
        level = 0;
        ui::listRight(grid_);
        return true;
      case ui::kKeyBackspace:
        level = 0;
        ui::listLeft(grid_);
        return true;
      case 'F':
      case 'f':
        level = 255;
        ui::listRight(grid_);
        return true;
      case 'H':
      case 'h':
        level = 127;
        ui::listRight(grid_);
        return true;
      case 'U':
      case 'u':
        // Stops at full level; in the 256-step display the increment below would otherwise wrap to
        // 0.
        if (level == 255) return true;
        if (percentMode()) {
          const int p = percentOf(level) + 1;
          if (p <= 100) level = static_cast<data::Level>(steppedLevel(p));
        } else {
          ++level;
        }
        return true;
      case 'D':
      case 'd':
        // Stops at zero, for the same reason as U stops at 255.
        if (level == 0) return true;
        if (percentMode()) {
          const int p = percentOf(level) - 1;
          if (p >= 0) level = static_cast<data::Level>(steppedLevel(p));
        } else {
          --level;
        }
        return true;
      case 'C':
      case 'c': channelList(); return true;
      case ui::fKey(2): {
        // The length is limited to 20 bytes, so a name that fills its space is still read within
        // the array.
        std::string buffer(work_.name, strnlen(work_.name, sizeof work_.name - 1));
        if (ui::editField(screen_, window_, buffer, 17, 1, ui::FieldKind::Text, 20, 0, 0))
          copyName(work_.name, buffer);
        return true;
      }
      case ui::fKey(4): nextNumber(); return true;
      case ui::fKey(5):
      case ui::fKey(6): {
        if (!boardPresent()) return true;
        // The capture writes into the record it is given while it runs. Working on a copy lets Esc
        // drop the result and leave work_ as it was.
        data::Scene copy = work_;
        if (captureExternalInput(s_, grid_, copy, key == ui::fKey(6)) == 1) work_ = copy;
        return true;
      }
      case ui::fKey(7): copyFrom(); return true;
      case ui::fKey(8): copyToNext(); return true;
      default:
        if (key >= '0' && key <= '9') {
          typeLevel(level, static_cast<char>(key));
          return true;
        }
        return false;
    }
  }

  // A digit typed on the cell: the field continues on the cell itself.
  void typeLevel(data::Level& level, char digit) {
    std::string buffer(1, digit);
    const int y = grid_.originY + grid_.row;
    if (percentMode()) {
      int x = grid_.originX + grid_.col * 3;
      // The 20-column grid has an extra space in the middle, after ten cells. Column 10 therefore
      // starts at 6 + 30 + 1 = 37.
      if (grid_.cols == 20 && grid_.col > 9) ++x;
      // The cell holds two digits, so 99 is the most that can be typed here; the F key sets full
      // level.
      if (!ui::editField(screen_, window_, buffer, x, y, ui::FieldKind::Decimal, 2, 0, 99)) return;
      level = static_cast<data::Level>(levelOfPercent(*ui::decimalValue(buffer)));
    } else {
      // Three digits and a space make four columns for each cell.
      const int x = grid_.originX + grid_.col * 4;
      if (!ui::editField(screen_, window_, buffer, x, y, ui::FieldKind::Decimal, 3, 0, 255)) return;
      level = static_cast<data::Level>(*ui::decimalValue(buffer));
    }
    ui::listRight(grid_);
  }

  void channelList() {
    ui::showMessage(screen_, window_, sjis("ﾁｬﾝﾈﾙ="));
    // The field begins where the message ended, so the position must be read before anything else
    // is written.
    const int fieldX = screen_.whereX();
    const int fieldY = screen_.whereY();
    std::string channels;
    if (!ui::editField(screen_, window_, channels, fieldX, fieldY, ui::FieldKind::Text, 40, 0, 0))
      return;
    ui::selectWindow(screen_, window_);
    screen_.gotoXY(fieldX + static_cast<int>(channels.size()) + 2, fieldY);
    screen_.setForeground(ui::kWhite);
    screen_.putString(sjis(" 値="));
    std::string valueText;
    const bool percent = percentMode();
    // The value is read as the grid shows it, 0 to 100 in percent or 0 to 255 as a level. Leaving
    // either field without a value changes no channel.
    if (!ui::editField(screen_, window_, valueText, screen_.whereX(), screen_.whereY(),
                       ui::FieldKind::Decimal, 3, 0, percent ? 100 : 255)) {
      return;
    }
    const int typed = *ui::decimalValue(valueText);
    const auto value = static_cast<data::Level>(percent ? levelOfPercent(typed) : typed);
    ChannelListState state;
    // This call without the text sets up the state before the first channel is asked for.
    nextChannel(state);
    for (;;) {
      const int n = nextChannel(state, channels);
      // The first result outside the channel range ends the loop; whatever follows it in the typed
      // text is not applied.
      if (n < 1 || n > data::kControlChannels) break;
      work_.levels[n - 1] = value;
    }
  }

  void nextNumber() {
    if (work_.number >= kMaxNumber) return;
    // The current scene must be stored before load() replaces it; the next number may also have to
    // be created first.
    writeBack();
    const int slot = findOrCreateScene(s_, work_.number + 1);
    if (slot < 0) {
      noRoom();
    } else {
      // Unlike F1 and the list, stepping on keeps the mark of an unedited scene, so paging through
      // scenes does not make them count as edited.
      load(slot, false);
    }
  }

  void copyFrom() {
    ui::showMessage(screen_, window_, sjis("複写ｼｰﾝ No.="));
    std::string buffer;
    if (!ui::editField(screen_, window_, buffer, screen_.whereX(), screen_.whereY(),
                       ui::FieldKind::Decimal, 4, 0, kMaxNumber)) {
      return;
    }
    // The source is read from the store, not from the working copy. Giving the scene's own number
    // therefore brings back its name and levels as last written.
    const int slot = s_.show.store.findSceneByNumber(*ui::decimalValue(buffer));
    if (slot < 0) {
      ui::showErrorText(screen_, window_, sjis("シーンがありません"));
      return;
    }
    screen_.setForeground(ui::kWhite);
    screen_.putString(" OK?");
    if (ui::confirmYesNo(screen_, window_, "") != 1) return;
    // Only name and levels are taken over; the scene being edited keeps its number and slot.
    s_.show.store.getScene(slot, nullptr, work_.name, work_.levels);
  }

  void copyToNext() {
    if (work_.number >= kMaxNumber) return;
    // The original is stored under its own number first, because work_ turns into the copy below.
    writeBack();
    const int next = work_.number + 1;
    // The question is asked only when the next number exists; a new scene is created without it.
    if (s_.show.store.findSceneByNumber(next) >= 0 &&
        ui::confirmYesNo(screen_, window_, sjis("既存の次ｼｰﾝを上書きしていいですか? ")) != 1) {
      return;
    }
    const int slot = findOrCreateScene(s_, next);
    if (slot < 0) {
      noRoom();
      return;
    }
    // From scene 12 the copy becomes scene 13 with the same name and levels, and editing goes on
    // in it. The copy is only in the store so far; its file record follows with the next
    // writeBack().
    work_.number = static_cast<std::int16_t>(next);
    s_.show.store.putSceneRecord(slot, work_);
    slot_ = slot;
  }

  control::ScreenServices& s_;
  ui::TextScreen& screen_;
  ui::Window window_;
  ui::ListCursor grid_;
  // Belongs to the slot in slot_. The two change together, otherwise writeBack() would put one
  // scene's data into another's slot.
  data::Scene work_;
  int startSlot_;
  bool due_ = true;
  int slot_ = -1;
};

}  // namespace

void sceneEditor(control::ScreenServices& s, int slot) {
  SceneEditor editor(s, slot);
  ui::runScreen(s.screen, editor);
}

// A scene that has the number is returned unchanged. Otherwise the lowest free slot that accepts
// it gets an empty name and zero levels. The new scene is in the store only, and -1 means that no
// slot could be filled.
int findOrCreateScene(control::ScreenServices& s, int number) {
  data::RecordStore& store = s.show.store;
  const int found = store.findSceneByNumber(number);
  if (found >= 0) return found;
  for (int slot = 0; slot < data::kSceneSlots; ++slot) {
    std::int16_t held = 0;
    // Slots that cannot be read or that hold a number are passed over; -1 marks a free one.
    if (!store.getScene(slot, &held, nullptr, nullptr) || held != -1) continue;
    const auto wanted = static_cast<std::int16_t>(number);
    const char name[21] = {};
    const data::Level levels[data::kControlChannels] = {};
    if (store.putScene(slot, &wanted, name, levels)) return slot;
  }
  return -1;
}

void setDisplayMode(control::ScreenServices&, ui::ListCursor& cursor, int mode) {
  // An unknown mode changes nothing, so the cursor keeps a usable shape.
  if (mode < 0 || mode >= kDisplayModes) return;
  const DisplayMode& m = kModes[mode];
  if (cursor.window) cursor.window->right = static_cast<std::int16_t>(m.rightEdge);
  cursor.cols = static_cast<std::int16_t>(m.columns);
  cursor.cellWidth = static_cast<std::int16_t>(m.cellWidth);
  cursor.cellFormat = static_cast<std::int16_t>(m.cellFormat);
  // Rounds up so that a last, partly filled row counts too: 50 channels in 16 columns would need
  // (50 + 15) / 16 = 4 rows.
  cursor.rows = static_cast<std::int16_t>((data::kControlChannels + m.columns - 1) / m.columns);
}

int pickDisplayMode(control::ScreenServices& s, ui::Window& owner) {
  ui::PickList pick;
  ui::createPickList(pick, &owner, sjis("データ表示の設定"), 21, 5);
  // Added in table order, so the position of the chosen item is the mode itself.
  for (const DisplayMode& m : kModes) ui::addPickItem(pick, sjis(m.pickText));
  const int chosen = ui::runPickList(s.screen, pick, 0);
  ui::destroyPickList(s.screen, pick);
  return chosen >= 0 && chosen < kDisplayModes ? chosen : -1;
}

void drawSceneHeader(control::ScreenServices& s, ui::ListCursor& cursor,
                     const data::Scene& record) {
  ui::TextScreen& screen = s.screen;
  ui::Window& w = *cursor.window;
  // Read before the grid is drawn, so that a change of this state during drawing cannot hide that
  // the labels are still missing.
  const bool wasCurrent = w.isCurrent != 0;
  ui::drawLevelGrid(screen, cursor, record.levels, false);
  // The channel display is placed from the right edge and so moves with the width of the display
  // mode.
  const int width = w.right - w.left;
  if (!wasCurrent) {
    screen.setForeground(ui::kLightCyan);
    screen.gotoXY(2, 1);
    screen.putString("No.:");
    screen.gotoXY(12, 1);
    screen.putString(sjis("名前:"));
    screen.gotoXY(width - 9, 1);
    screen.putString("Ch.:");
  }
  screen.setForeground(ui::kYellow);
  screen.gotoXY(width - 5, 1);
  screen.print("%3d", ui::listIndex(cursor) + 1);
  screen.gotoXY(6, 1);
  // A number of -1 means that no scene is loaded; spaces then clear the number and name of the one
  // shown before.
  if (record.number == -1) {
    screen.putSpaces(4);
  } else {
    screen.print("%4d", record.number);
  }
  screen.gotoXY(17, 1);
  if (record.number == -1) {
    screen.putSpaces(20);
  } else {
    screen.print("%-20.20s", record.name);
  }
}

namespace {

// The input follows into the record at every pass; F8 keeps it, Esc not.
class CaptureScreen : public ui::Screen {
 public:
  CaptureScreen(control::ScreenServices& s, ui::ListCursor& cursor, data::Scene& record,
                bool modify)
      : s_(s), cursor_(cursor), record_(record), modify_(modify) {}

  void open() override {
    ui::drawMenuBarAndStatus(s_.screen, sjis("$$$$$$$ 記録"));
    // Plain capture follows the input on all channels from the start. When modifying, a channel
    // keeps its stored level until the input has reached it, so levels do not jump.
    for (bool& f : follow_) f = !modify_;
    cursor_.active = 0;
  }
  void draw() override {
    data::Level input[data::kControlChannels];
    {
      // The input levels are copied while the gate is held, so that they belong together. The
      // inner block releases it before the slower drawing begins.
      platform::GateHold hold(s_.show.gate);
      std::memcpy(input, s_.engine.inputLevels, sizeof input);
    }
    for (int i = 0; i < data::kControlChannels; ++i) {
      // With 100 stored and 40 coming in, the level stays at 100. Once the input reaches 100 the
      // channel follows it for the rest of the capture, also when it goes down again.
      if (!follow_[i] && input[i] >= record_.levels[i]) follow_[i] = true;
      if (follow_[i]) record_.levels[i] = input[i];
    }
    s_.runner.showLevelsNow(0, record_.levels);
    ui::drawLevelGrid(s_.screen, cursor_, record_.levels, false);
    std::string message = sjis("外部入力(DMX)");
    if (s_.engine.inputFreshness.load() == 0) {
      message += sjis("がありません");
    } else {
      message += modify_ ? sjis("により修正中") : sjis("を取り込み中");
    }
    ui::showMessage(s_.screen, *cursor_.window, message);
  }
  bool key(std::uint16_t key) override {
    if (key == ui::fKey(8)) result = 1;
    // Returning false ends the screen: F8 with result 1, Esc with 0.
    return key != ui::kKeyEsc && key != ui::fKey(8);
  }
  void close() override {
    ui::clearMessage(s_.screen, *cursor_.window);
    cursor_.active = 1;
  }

  int result = 0;

 private:
  control::ScreenServices& s_;
  ui::ListCursor& cursor_;
  data::Scene& record_;
  bool modify_;
  bool follow_[data::kControlChannels] = {};
};

}  // namespace

// Gives 1 when the user kept the input and 0 otherwise. The record has been changed in both cases,
// so the caller has to pass a copy if it wants to discard it.
int captureExternalInput(control::ScreenServices& s, ui::ListCursor& cursor, data::Scene& record,
                         bool modify) {
  CaptureScreen capture(s, cursor, record, modify);
  ui::runScreen(s.screen, capture);
  return capture.result;
}

}  // namespace dimoria::editors
