#include "control/run_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/called_keys.h"
#include "data/cue_line.h"
#include "engine/output_stage.h"
#include "data/level_text.h"
#include "control/timer_screens.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/draw_pieces.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/window.h"
#include "ui/format.h"
#include "ui/save_failure.h"
#include "ui/screen.h"

namespace dimoria::control {

namespace {

constexpr int kWindowFg = 10;
constexpr int kWindowBg = 8;

using platform::sjis;

struct StateLook {
  const char* text;
  const char* code;
  int colour;
};
const StateLook kStates[] = {
    {" Ready", "RD", 11}, {" Run  ", "RN", 14}, {" Pause", "PS", 10},
    {" End  ", "ED", 12}, {" Over ", "OV", 13},
};
const StateLook& stateLook(int state) { return kStates[(state >= 0 && state <= 4) ? state : 0]; }

// What the screen reads of one player, copied under the engine mutex.
struct PlayerView {
  std::int16_t sceneSlotA, chase, mode, currentLine, nextLine, endLine;
  std::int16_t fromWeight, toWeight, master, crossFromWeight, crossToWeight;
  std::uint32_t showTime;
  int state;
};

// One field of the desk as it was drawn last: what it was drawn from (its
// key) and the cells it wrote. A field is written again only when that
// changes or the screen no longer shows its cells (a dialog, a restored
// screen or another window drew over them), so a desk that waits writes
// nothing.
struct DrawnField {
  struct Kept {
    std::uint8_t x, y;
    platform::Cell cell;
  };
  std::string key;
  std::vector<Kept> cells;  // empty: to be drawn
};

// What a field is drawn from, as bytes to compare: the numbers and texts
// its pieces are made of. A field's pieces are made only when its key
// changed, and the key is built in place, so a pass that finds nothing
// changed neither formats nor allocates. A key too long for the room
// never matches: its field is then drawn on every pass.
class FieldKey {
 public:
  FieldKey& clear() {
    size_ = 0;
    whole_ = true;
    return *this;
  }
  FieldKey& operator<<(int n) { return bytes(&n, sizeof n); }
  FieldKey& bytes(const void* data, std::size_t size) {
    if (size > bytes_.size() - size_) {
      whole_ = false;
      return *this;
    }
    std::memcpy(bytes_.data() + size_, data, size);
    size_ += size;
    return *this;
  }
  bool matches(const std::string& drawn) const { return whole_ && text() == drawn; }
  std::string_view text() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, 128> bytes_;
  std::size_t size_ = 0;
  bool whole_ = true;
};

// The glyph step of a bar cell: what the cell shows of its value.
int barStep(int value) { return (value & 0xFF) / 16; }

// The desk's put fields.
enum DeskField : int {
  kShowTimeField,
  kRunModeField,
  kCalledField,
  kMasterField,
  kCueRowFields,  // three: the current, next and following cue
  kViewLabelField = kCueRowFields + 3,
  kProgramField,
  kWallClockField,
  kPlayerRowFields,  // one a player
  kDeskFields = kPlayerRowFields + data::kPrograms,
};

}  // namespace

struct RunDesk::Impl {
  Impl(ScreenServices& c) : c_(c), memory_(c.memory.get<RunScreenMemory>()) {}
  void buildGrid();
  void pass(int n);
  void draw();
  void drawFixed();
  void drawTexts();
  void drawCueRows();
  void drawPlayerTable();
  void snapshot();
  void put(int x, int y, const TextPieces& pieces);
  // Draws the field at (x, y) from the pieces `make` returns when key_ is
  // not what it was drawn from or its cells no longer show it.
  template <typename Make>
  void field(DeskField id, int x, int y, Make&& make);
  void drawField(DrawnField& field, int x, int y, const TextPieces& pieces);
  bool shown(const DrawnField& field) const;
  bool stillShown(const DrawnField& field) const;
  void keepCell(DrawnField& field, int x, int y) const;
  void forgetDrawn();
  void buildGridCursor(int rows, int channels);
  void drawGrid(const data::Level* values);
  int gridChannel();

  ScreenServices& c_;
  RunScreenMemory& memory_;
  ui::Window window_;
  ui::ListCursor grid_;
  bool open_ = false;
  int n_ = 0;
  bool redrawFixed_ = true;
  // What is shown changes only with a tick or a key: passes in between
  // skip the drawing, so a waiting screen costs almost nothing.
  bool drawDue_ = true;
  std::uint32_t drawnTicks_ = 0;
  // Counts the keys and other calls that made the desk due: the show's
  // data (cue lines, scene and cue numbers) changes only then, so the cue
  // rows are made again only when it moved or their lines changed.
  int dueCount_ = 0;
  // The screen's cell changes when the desk last drew, and whether the
  // count still stands there: then every kept field is still shown.
  std::uint64_t drawnChanges_ = 0;
  bool untouched_ = false;
  PlayerView players_[data::kPrograms] = {};
  data::Level levels_[data::kDmxChannels] = {};
  platform::ClockReading reading_{};
  FieldKey key_;
  std::array<DrawnField, kDeskFields> fields_;
  std::vector<DrawnField> gridRows_;
  // The lines of the cue rows and what they were found from.
  std::string cueLinesKey_;
  int cueLines_[3] = {-1, -1, -1};
};

RunDesk::RunDesk(ScreenServices& s, std::string_view title, std::uint16_t style,
                 std::string_view menuLabels)
    : impl_(std::make_unique<Impl>(s)) {
  Impl& d = *impl_;
  d.window_ = ui::createWindow(title, style, 3, 1, 78, 23, kWindowFg, kWindowBg);
  // Questions on the message line stop short of the vertical rule.
  d.window_.messageWidth = 33;
  ui::drawMenuBarAndStatus(s.screen, menuLabels);
  d.open_ = true;
  d.buildGrid();
}

RunDesk::~RunDesk() { close(); }

void RunDesk::pass(int n) { impl_->pass(n); }
void RunDesk::markDue() {
  impl_->drawDue_ = true;
  ++impl_->dueCount_;
}
void RunDesk::switchView() {
  impl_->memory_.dmxView = impl_->memory_.dmxView ? 0 : 1;
  impl_->buildGrid();
}
ui::ListCursor& RunDesk::grid() { return impl_->grid_; }
ui::Window& RunDesk::window() { return impl_->window_; }

void RunDesk::close(bool inactive) {
  Impl& d = *impl_;
  if (!d.open_) return;
  if (inactive) ui::drawWindowInactive(d.c_.screen, d.window_);
  ui::destroyListCursor(d.grid_);
  ui::destroyWindow(d.c_.screen, d.window_);
  d.open_ = false;
}

// The grid is built to match the kept view, so its label, its size and the
// array it shows always agree.
void RunDesk::Impl::buildGrid() {
  if (memory_.dmxView) {
    buildGridCursor(52, data::kDmxChannels);
  } else {
    buildGridCursor(30, data::kControlChannels);
  }
  redrawFixed_ = true;
}

void RunDesk::Impl::snapshot() {
  platform::GateReadHold hold(c_.show.gate);
  for (int p = 0; p < data::kPrograms; ++p) {
    const engine::Player& pl = c_.engine.players[p];
    players_[p] = {pl.sceneSlots[0],
                   pl.chase,
                   pl.mode,
                   pl.currentLine,
                   pl.nextLine,
                   pl.endLine,
                   pl.fromWeight,
                   pl.toWeight,
                   pl.master,
                   pl.crossFromWeight,
                   pl.crossToWeight,
                   pl.showTime,
                   c_.runner.runStateLocked(pl)};
  }
  std::memcpy(levels_, memory_.dmxView ? c_.engine.frame : c_.engine.mix,
              memory_.dmxView ? data::kDmxChannels : data::kControlChannels);
}

void RunDesk::Impl::pass(int n) {
  if (n != n_) drawDue_ = true;
  n_ = n;
  const std::uint32_t ticks = c_.engine.freeTicksNow();
  if (drawDue_ || redrawFixed_ || ticks != drawnTicks_) {
    platform::readClock(c_.clock, reading_);
    snapshot();
    draw();
    drawnTicks_ = ticks;
    drawDue_ = false;
  }
}

void RunDesk::Impl::draw() {
  // Another window drew in front (a dialog's box): everything is drawn
  // again. Selected first, so the grid never takes the window for one
  // drawn over and paints its frame again.
  if (!window_.isCurrent) forgetDrawn();
  ui::selectWindow(c_.screen, window_);
  untouched_ = c_.screen.cellChanges() == drawnChanges_;
  const PlayerView& p = players_[n_];
  const bool holdOn = c_.engine.hold.load() != 0;
  const bool blinkOn = holdOn && c_.screen.blinkPhaseOn();
  key_.clear() << static_cast<int>(p.showTime) << p.state << holdOn << blinkOn;
  field(kShowTimeField, 20, 4,
        [&] { return showTimePieces(p.showTime, p.state, holdOn, blinkOn); });
  key_.clear() << p.mode;
  field(kRunModeField, 37, 4, [&] {
    const char* mode = p.mode == data::RunOnce     ? "一回  "
                       : p.mode == data::RunRepeat ? "繰返し"
                                                   : "      ";
    return TextPieces{{sjis(mode), 15, 9}};
  });
  const bool called = c_.runner.called(n_);
  key_.clear() << called;
  field(kCalledField, 44, 4, [&] { return TextPieces{{sjis(called ? "手動" : "    "), 14, 9}}; });
  const std::uint8_t master = c_.engine.grandMaster.load();
  key_.clear() << master;
  field(kMasterField, 50, 4, [&] { return TextPieces{masterPiece(master, 9)}; });
  if (redrawFixed_) {
    drawFixed();
    redrawFixed_ = false;
  }
  drawGrid(levels_);
  drawTexts();
  drawnChanges_ = c_.screen.cellChanges();
}

// Everything is drawn anew after it: the grid here, the fields at their
// turn.
void RunDesk::Impl::drawFixed() {
  forgetDrawn();
  drawGrid(levels_);
  put(1, 4, {{std::string(74, ' '), 15, 9}});
  for (int row = 5; row <= 21; ++row) put(36, row, {{"\x05", 15, kWindowBg}});
  put(1, 20, {{std::string(35, '\x06'), 15, kWindowBg}});
  put(1, 1, {{sjis("Ｐrog."), 14, 9}, {sjis(" 現ｷｭｰ"), 1, 7}});
  put(7, 2, {{sjis(" 次ｷｭｰ"), 10, 1}});
  put(16, 4, {{"CLK:", 15, 9}});
  put(59, 4, {{"TIME:", 15, 9}});
  put(37, 5, {{sjis("PRG MD ST ｷｭｰ  ｼｰﾝ        ﾁｪｲｽ        "), 15, kWindowBg}});
}

void RunDesk::Impl::drawTexts() {
  drawCueRows();
  const int channel = gridChannel();
  const int channels = memory_.dmxView ? data::kDmxChannels : data::kControlChannels;
  const bool onChannel = channel >= 0 && channel < channels;
  key_.clear() << memory_.dmxView << (onChannel ? channel : -1)
               << (onChannel ? int{levels_[channel]} : -1);
  field(kViewLabelField, 2, 5, [&] {
    TextPieces label{{sjis(memory_.dmxView ? "DMX512出力表示" : "ｺﾝﾄﾛｰﾙ出力表示"), 11, kWindowBg},
                     {"     Ch.:", 11, kWindowBg}};
    if (onChannel) {
      label.push_back({ui::formatText("%3d", channel + 1), 14, kWindowBg});
      label.push_back({ui::formatText(":%s", data::levelText(levels_[channel])), 10, kWindowBg});
    } else {
      label.push_back({"       ", 11, kWindowBg});
    }
    return label;
  });
  key_.clear() << n_;
  field(kProgramField, 2, 2, [&] {
    return TextPieces{{fullWidth(ui::formatText("%2d", n_ + 1)), 14, 9}};
  });
  key_.clear() << reading_.hour << reading_.minute << reading_.second;
  field(kWallClockField, 65, 4, [&] {
    return TextPieces{
        {ui::formatText("%02d:%02d:%02d", reading_.hour, reading_.minute, reading_.second), 10, 9}};
  });
  drawPlayerTable();
}

// The current, next and following cue of program n. Their lines follow
// the player; their texts change with the show's data, that is with a key.
void RunDesk::Impl::drawCueRows() {
  const PlayerView& p = players_[n_];
  key_.clear() << n_ << p.currentLine << p.nextLine << p.endLine << dueCount_;
  if (!key_.matches(cueLinesKey_)) {
    cueLinesKey_.assign(key_.text());
    cueLines_[0] = p.currentLine;
    cueLines_[1] = p.nextLine;
    cueLines_[2] = p.nextLine < 0 ? -1 : c_.runner.lineAfter(n_, p.nextLine);
  }
  bool loaded = false;
  for (int row = 0; row < 3; ++row) {
    key_.clear() << n_ << cueLines_[row] << dueCount_;
    field(static_cast<DeskField>(kCueRowFields + row), 13, 1 + row, [&] {
      // The buffer is loaded with program n first, since the scheduler
      // left another program there.
      if (!loaded) c_.show.store.loadProgram(n_, 0);
      loaded = true;
      TextPieces pieces = c_.cueLine ? c_.cueLine(n_, cueLines_[row]) : TextPieces{};
      if (row == 0) {
        for (auto& piece : pieces) {
          if (piece.bg < 0) piece.bg = 6;
        }
      }
      return pieces;
    });
  }
}

void RunDesk::Impl::drawPlayerTable() {
  for (int i = 0; i < data::kPrograms; ++i) {
    const PlayerView& p = players_[i];
    const bool called = c_.runner.called(i);
    // The cue number is drawn from the line and the number the table keeps
    // for it.
    const int line = p.currentLine;
    const int cueNumber =
        line >= 0 && line < data::kProgramLines ? int{c_.show.cueNumbers.numbers[i][line]} : -1;
    std::int16_t scene = -1;
    bool sceneFromCueLine = false;
    if (p.sceneSlotA >= 0 && p.sceneSlotA < data::kSceneSlots) {
      char name[21] = {};
      c_.show.store.getScene(p.sceneSlotA, &scene, name, nullptr);
      sceneFromCueLine = scene != -1 && name[0] == 0x01;
    }
    // The bar cells by their glyph, so a fade redraws a row only when a
    // bar moves.
    key_.clear() << (i == n_) << p.mode << called << p.state << line << cueNumber << scene
                 << sceneFromCueLine << barStep(p.fromWeight) << barStep(p.toWeight) << p.chase
                 << barStep(p.master) << barStep(p.crossFromWeight) << barStep(p.crossToWeight);
    field(static_cast<DeskField>(kPlayerRowFields + i), 37, 6 + i, [&] {
      PlayerRow row{};
      row.mode = p.mode;
      row.called = called;
      row.state = p.state;
      row.cueNumber = line == -1 ? "" : data::cueNumberText(c_.show.cueNumbers, i, line);
      row.sceneCell = scene != -1 ? ui::formatText("%4d", scene) : "    ";
      row.sceneFromCueLine = sceneFromCueLine;
      row.fromWeight = p.fromWeight;
      row.toWeight = p.toWeight;
      row.chase = p.chase;
      row.master = p.master;
      row.crossFromWeight = p.crossFromWeight;
      row.crossToWeight = p.crossToWeight;
      return playerRowPieces(i, n_, row);
    });
  }
}

void RunDesk::Impl::put(int x, int y, const TextPieces& pieces) {
  ui::selectWindow(c_.screen, window_);
  c_.screen.gotoXY(x, y);
  c_.screen.setForeground(kWindowFg);
  c_.screen.setBackground(kWindowBg);
  ui::putPieces(c_.screen, pieces);
}

// A new grid redraws the window with the grid's column header; the run
// screen then draws its fixed parts again.
void RunDesk::Impl::buildGridCursor(int rows, int channels) {
  grid_ = ui::createListCursor(window_, 6, 7, 10, 13, rows, channels);
  grid_.cellFormat = 0;
  grid_.cellWidth = 2;
  grid_.active = 1;
  static const data::Level kDark[data::kDmxChannels] = {};
  window_.isCurrent = 0;
  ui::drawLevelGrid(c_.screen, grid_, kDark, false);
}

template <typename Make>
void RunDesk::Impl::field(DeskField id, int x, int y, Make&& make) {
  DrawnField& drawn = fields_[static_cast<std::size_t>(id)];
  if (key_.matches(drawn.key) && shown(drawn)) return;
  drawField(drawn, x, y, make());
  drawn.key.assign(key_.text());
}

void RunDesk::Impl::drawField(DrawnField& field, int x, int y, const TextPieces& pieces) {
  put(x, y, pieces);
  field.cells.clear();
  // The cells the pieces wrote, wrapped at the window's edge as putChar
  // wraps them. A text that moves the cursor itself is not kept: it is
  // drawn on every pass.
  const int width = window_.right - window_.left - 1;
  const int height = window_.bottom - window_.top - 1;
  int cx = x;
  int cy = y;
  for (const TextPiece& piece : pieces) {
    for (char ch : piece.text) {
      if (ch == '\n' || ch == '\r') {
        field.cells.clear();
        return;
      }
      if (cx > width) {
        cx = 1;
        ++cy;
      }
      if (cy > height) return;
      keepCell(field, window_.left + cx, window_.top + cy);
      ++cx;
    }
  }
}

// A kept field is still shown when no cell of the screen changed since the
// desk drew, or else when each of its cells is as it left it.
bool RunDesk::Impl::shown(const DrawnField& field) const {
  return !field.cells.empty() && (untouched_ || stillShown(field));
}

bool RunDesk::Impl::stillShown(const DrawnField& field) const {
  for (const DrawnField::Kept& kept : field.cells) {
    if (!(c_.screen.cell(kept.x, kept.y) == kept.cell)) return false;
  }
  return true;
}

void RunDesk::Impl::keepCell(DrawnField& field, int x, int y) const {
  if (x < 1 || y < 1 || x > platform::kColumns || y > platform::kRows) return;
  field.cells.push_back(
      {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), c_.screen.cell(x, y)});
}

void RunDesk::Impl::forgetDrawn() {
  for (DrawnField& field : fields_) field.cells.clear();
  gridRows_.clear();
}

// Row by row: a row is drawn again when its channels' levels, its first
// channel or the cursor on it changed, or its cells were drawn over.
void RunDesk::Impl::drawGrid(const data::Level* values) {
  gridRows_.resize(static_cast<std::size_t>(std::max<int>(grid_.pageRows, 0)));
  for (int r = 0; r < grid_.pageRows; ++r) {
    DrawnField& field = gridRows_[static_cast<std::size_t>(r)];
    const int first = (grid_.top + r) * grid_.cols;
    const int shownCells = std::clamp(grid_.items - first, 0, int{grid_.cols});
    const int cursor = grid_.active && grid_.row == r ? grid_.col : -1;
    key_.clear() << first << shownCells << cursor << c_.screen.scheme.selectionColour;
    if (shownCells > 0) key_.bytes(values + first, static_cast<std::size_t>(shownCells));
    if (key_.matches(field.key) && shown(field)) continue;
    ui::ListCursor one = grid_;
    one.originY = static_cast<std::int16_t>(grid_.originY + r);
    one.top = static_cast<std::int16_t>(grid_.top + r);
    one.pageRows = 1;
    one.row = static_cast<std::int16_t>(cursor >= 0 ? 0 : -1);
    ui::drawLevelGrid(c_.screen, one, values, false);
    field.key.assign(key_.text());
    field.cells.clear();
    // The row label and each channel's cell; the gaps between are not the
    // grid's to draw.
    const int y = window_.top + grid_.originY + r;
    for (int i = 0; i < 5; ++i) keepCell(field, window_.left + grid_.originX - 5 + i, y);
    for (int d = 0; d < grid_.cols; ++d) {
      const int x = window_.left + grid_.originX + d * (grid_.cellWidth + 1) +
                    (d > 9 && grid_.cols == 20 ? 1 : 0);
      for (int i = 0; i < grid_.cellWidth; ++i) keepCell(field, x + i, y);
    }
  }
}

int RunDesk::Impl::gridChannel() { return grid_.active ? ui::listIndex(grid_) : -1; }

namespace {

// The run screen on the screen loop. Its pass advances every cue program,
// fires triggered contacts, polls the weekly timer and draws the desk when
// it is due, so draw has nothing left to do.
class RunScreen : public ui::Screen {
 public:
  RunScreen(ScreenServices& c, RunEntry entryMode) : c_(c), entryMode_(entryMode), called_(c) {}

  void open() override;
  void pass() override;
  bool key(std::uint16_t key) override;
  void draw() override {}
  void close() override;

 private:
  // The clock that goes out as timecode.
  void sendClock();

  ScreenServices& c_;
  RunEntry entryMode_;
  CalledKeys called_;
  std::unique_ptr<RunDesk> desk_;
  int n_ = 0;
  int idle_ = data::kPrograms;
  int states_[data::kPrograms] = {};
};

void RunScreen::open() {
  const RunEntry entryMode = entryMode_;
  desk_ = std::make_unique<RunDesk>(
      c_, sjis("内部クロック実行"), ui::kFrameBlock,
      sjis(" 一回|繰返し| 手動|表示換| 開始| 停止| 休止| 再開| ﾏｽﾀｰ|全暗転"));
  if (entryMode == kEntryFromMenu) {
    for (int p = 0; p < data::kPrograms; ++p) {
      const int count = c_.show.store.countProgramLines(p);
      engine::Player& player = c_.engine.players[p];
      player.lineCount = static_cast<std::int16_t>(count);
      player.topLine = 0;
      player.endLine = static_cast<std::int16_t>(count - 1);
    }
  }
  c_.engine.triggersArmed = 1;
  c_.engine.wakeTick();
  n_ = 0;
  called_.open();
}

void RunScreen::pass() {
  desk_->pass(n_);
  idle_ = 0;
  for (int p = 0; p < data::kPrograms; ++p) {
    states_[p] = c_.runner.advance(p);
    if (states_[p] == StateReady || states_[p] == StateOver) ++idle_;
  }
  called_.pass(desk_->window());
  const int contact = firstTriggered(c_.show, [this] { c_.screen.beepOk(); });
  if (contact >= 0) fireContact(c_.show, c_.contacts, contact);
  pollWeeklyTimerStep(c_);
  if (c_.timecodeOut != nullptr) sendClock();
}

// The clock that goes out as timecode: the selected program's while it
// runs, else the lowest running program's; none while nothing runs.
void RunScreen::sendClock() {
  int p = states_[n_] == StateRun ? n_ : -1;
  for (int i = 0; p < 0 && i < data::kPrograms; ++i) {
    if (states_[i] == StateRun) p = i;
  }
  std::uint64_t ms = 0;
  if (p >= 0) {
    platform::GateReadHold hold(c_.show.gate);
    const engine::Player& player = c_.engine.players[p];
    ms = std::uint64_t{player.baseTime} * 100 + std::uint64_t{player.tickCount} * 20;
  }
  c_.timecodeOut->setClock(p >= 0, ms, platform::TimecodeOutput::monotonicMs());
}

bool RunScreen::key(std::uint16_t key) {
  desk_->markDue();
  if (c_.screen.shiftState() == 1) {
    ui::listKey(desk_->grid(), key);
    return true;
  }
  if (called_.key(desk_->window(), n_, key)) return true;
  engine::Player& player = c_.engine.players[n_];
  switch (key) {
    case ui::kKeyEsc:
      if (idle_ == data::kPrograms) return false;
      return ui::confirmFinish(c_.screen, desk_->window()) != 1;
    case ui::fKey(1): player.mode = data::RunOnce; break;
    case ui::fKey(2): player.mode = data::RunRepeat; break;
    case ui::fKey(4): desk_->switchView(); break;
    case ui::fKey(5): c_.runner.startRun(n_); break;
    case ui::fKey(6): {
      c_.runner.stopCues(n_);
      platform::GateHold hold(c_.show.gate);
      engine::resetLayers(player);
      break;
    }
    case ui::fKey(7): c_.runner.pauseRun(n_); break;
    case ui::fKey(8): c_.runner.resumeRun(n_); break;
    case ui::fKey(10):
      if (ui::confirmYesNo(c_.screen, desk_->window(), sjis("暗転してもいいですか ? ")) == 1) {
        c_.runner.blackoutAll();
      }
      break;
    case ui::kKeyUp: n_ = n_ == 0 ? data::kPrograms - 1 : n_ - 1; break;
    case ui::kKeyDown: n_ = n_ == data::kPrograms - 1 ? 0 : n_ + 1; break;
    default:
      if (c_.debugKeys && key >= '1' && key <= '9') {
        markContactTriggered(c_.show, key - '1');
      }
      break;
  }
  return true;
}

void RunScreen::close() {
  c_.runner.stopAllCues();
  if (c_.timecodeOut != nullptr) c_.timecodeOut->setClock(false, 0, 0);
  c_.engine.triggersArmed = 0;
  c_.engine.wakeTick();
  called_.close();
  desk_->close();
  if (!c_.files.saveSettings()) ui::showSaveFailure(c_.screen, c_.files.files());
}

}  // namespace

void runInternalClock(ScreenServices& context, RunEntry entryMode) {
  RunScreen screen(context, entryMode);
  ui::runScreen(context.screen, screen);
}

TextPiece barCell(int value, int role, int bg) {
  const int step = barStep(value);
  static const int kColours[] = {ui::kWhite, ui::kLightGreen, ui::kYellow};
  const int fg = step == 0 ? int{ui::kBlue} : kColours[(role >= 0 && role <= 2) ? role : 0];
  return {std::string{'\xF0', static_cast<char>(0x40 + step)}, fg, bg};
}

TextPieces playerRowPieces(int i, int n, const PlayerRow& row) {
  TextPieces pieces;
  pieces.push_back(
      {ui::formatText(" %2d", i + 1), ui::kYellow, i == n ? int{ui::kGreen} : kWindowBg});
  pieces.push_back({": ", ui::kWhite, kWindowBg});
  if (row.called) {
    pieces.push_back({platform::sjis("手"), ui::kYellow, kWindowBg});
  } else {
    pieces.push_back({row.mode == data::RunRepeat ? "R " : "S ", ui::kWhite, kWindowBg});
  }
  const StateLook& look = stateLook(row.state);
  pieces.push_back({look.code, look.colour, kWindowBg});
  if (row.cueNumber.empty()) {
    pieces.push_back({" ____ ", ui::kBlue, kWindowBg});
  } else {
    pieces.push_back({row.cueNumber, ui::kYellow, kWindowBg});
  }
  pieces.push_back({row.sceneCell, ui::kWhite, row.sceneFromCueLine ? int{ui::kRed} : kWindowBg});
  pieces.push_back({" ", ui::kWhite, kWindowBg});
  pieces.push_back(barCell(row.fromWeight, 1, kWindowBg));
  pieces.push_back(barCell(row.toWeight, 2, kWindowBg));
  pieces.push_back({"  ", ui::kWhite, kWindowBg});
  pieces.push_back({row.chase == -1 ? std::string("   ") : ui::formatText("%3d", row.chase + 1),
                    ui::kWhite, kWindowBg});
  pieces.push_back({" ", ui::kWhite, kWindowBg});
  pieces.push_back(barCell(row.master, 0, kWindowBg));
  pieces.push_back({" ", ui::kWhite, kWindowBg});
  pieces.push_back(barCell(row.crossFromWeight, 1, kWindowBg));
  pieces.push_back(barCell(row.crossToWeight, 2, kWindowBg));
  return pieces;
}

TextPieces showTimePieces(std::uint32_t tenths, int state, bool holdOn, bool blinkOn) {
  TextPieces pieces;
  const std::uint32_t seconds = tenths / 10;
  pieces.push_back(
      {ui::formatText("%02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60) +
           ui::formatText(":%01u", tenths % 10),
       ui::kLightGreen, ui::kLightBlue});
  if (holdOn) {
    pieces.push_back({blinkOn ? " Hold " : "      ", ui::kLightRed, ui::kLightBlue});
  } else {
    const StateLook& look = stateLook(state);
    pieces.push_back({look.text, look.colour, ui::kLightBlue});
  }
  return pieces;
}

TextPiece masterPiece(std::uint8_t level, int bg) {
  return {ui::formatText("GM:%3d%%", engine::masterPercent(level)),
          level == 255 ? ui::kWhite : ui::kLightRed, bg};
}

std::string fullWidth(const std::string& ascii) {
  std::string utf8;
  for (unsigned char c : ascii) {
    if (c == ' ') {
      utf8 += "\xE3\x80\x80";  // U+3000
    } else if (c > 0x20 && c < 0x7F) {
      const unsigned u = 0xFF01 + (c - 0x21);  // U+FF01..U+FF5E
      utf8 += static_cast<char>(0xE0 | (u >> 12));
      utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      utf8 += static_cast<char>(c);
    }
  }
  return platform::utf8ToCp932(utf8).value_or(ascii);
}

}  // namespace dimoria::control
