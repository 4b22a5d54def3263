#include "control/run_screen.h"

#include <cstdio>
#include <cstring>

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
const StateLook& stateLook(int state) {
  return kStates[(state >= 0 && state <= 4) ? state : 0];
}

// What the screen reads of one player, copied under the engine mutex.
struct PlayerView {
  std::int16_t sceneSlotA, chase, mode, currentLine, nextLine;
  std::int16_t fromWeight, toWeight, master, crossFromWeight, crossToWeight;
  std::uint32_t showTime;
};

}  // namespace

struct RunDesk::Impl {
  Impl(ScreenServices& c) : c_(c), memory_(c.memory.get<RunScreenMemory>()) {}
  void buildGrid();
  void pass(int n);
  void draw();
  void drawFixed();
  void drawTexts();
  void drawPlayerTable();
  void snapshot();
  void put(int x, int y, const TextPieces& pieces);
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
  PlayerView players_[data::kPrograms] = {};
  data::Level levels_[data::kDmxChannels] = {};
  platform::ClockReading reading_{};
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
void RunDesk::markDue() { impl_->drawDue_ = true; }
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
  platform::GateHold hold(c_.show.gate);
  for (int p = 0; p < data::kPrograms; ++p) {
    const engine::Player& pl = c_.engine.players[p];
    players_[p] = {pl.sceneSlots[0], pl.chase,      pl.mode,   pl.currentLine,
                   pl.nextLine,      pl.fromWeight, pl.toWeight, pl.master,
                   pl.crossFromWeight, pl.crossToWeight, pl.showTime};
  }
  std::memcpy(levels_, memory_.dmxView ? c_.engine.frame : c_.engine.mix,
              memory_.dmxView ? data::kDmxChannels : data::kControlChannels);
}

void RunDesk::Impl::pass(int n) {
  if (n != n_) drawDue_ = true;
  n_ = n;
  const std::uint32_t ticks = c_.engine.freeTicks.load(std::memory_order_relaxed);
  if (drawDue_ || redrawFixed_ || ticks != drawnTicks_) {
    platform::readClock(c_.clock, reading_);
    snapshot();
    draw();
    drawnTicks_ = ticks;
    drawDue_ = false;
  }
}

void RunDesk::Impl::draw() {
  const PlayerView& p = players_[n_];
  const bool holdOn = c_.engine.hold.load() != 0;
  put(20, 4, showTimePieces(p.showTime, c_.runner.runState(n_), holdOn,
                                  holdOn && c_.screen.blinkPhaseOn()));
  const char* mode = p.mode == data::RunOnce     ? "一回  "
                     : p.mode == data::RunRepeat ? "繰返し"
                                                 : "      ";
  put(37, 4, {{sjis(mode), 15, 9}});
  put(44, 4, {{sjis(c_.runner.called(n_) ? "手動" : "    "), 14, 9}});
  put(50, 4, {{ui::formatText("GM:%3d%%", engine::masterPercent(c_.engine.grandMaster.load())),
               c_.engine.grandMaster.load() == 255 ? 15 : 12, 9}});
  if (redrawFixed_) {
    drawFixed();
    redrawFixed_ = false;
  }
  ++memory_.passCounter;
  if (memory_.passCounter % 2 == 0) {
    drawGrid(levels_);
  } else {
    drawTexts();
  }
}

void RunDesk::Impl::drawFixed() {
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
  const PlayerView& p = players_[n_];
  // The cue lines of program n: the buffer is loaded with it first, since
  // the scheduler left another program there.
  const int current = p.currentLine;
  const int next = p.nextLine;
  const int after = next < 0 ? -1 : c_.runner.lineAfter(n_, next);
  c_.show.store.loadProgram(n_, 0);
  const int lines[3] = {current, next, after};
  for (int row = 0; row < 3; ++row) {
    TextPieces pieces = c_.cueLine ? c_.cueLine(n_, lines[row]) : TextPieces{};
    if (row == 0) {
      for (auto& piece : pieces) {
        if (piece.bg < 0) piece.bg = 6;
      }
    }
    put(13, 1 + row, pieces);
  }

  TextPieces label{{sjis(memory_.dmxView ? "DMX512出力表示" : "ｺﾝﾄﾛｰﾙ出力表示"), 11, kWindowBg},
                   {"     Ch.:", 11, kWindowBg}};
  const int channel = gridChannel();
  const int channels = memory_.dmxView ? data::kDmxChannels : data::kControlChannels;
  if (channel >= 0 && channel < channels) {
    label.push_back({ui::formatText("%3d", channel + 1), 14, kWindowBg});
    label.push_back({ui::formatText(":%s", data::levelText(levels_[channel])), 10, kWindowBg});
  } else {
    label.push_back({"       ", 11, kWindowBg});
  }
  put(2, 5, label);
  put(2, 2, {{fullWidth(ui::formatText("%2d", n_ + 1)), 14, 9}});
  put(65, 4, {{ui::formatText("%02d:%02d:%02d", reading_.hour, reading_.minute, reading_.second),
                     10, 9}});
  drawPlayerTable();
}

void RunDesk::Impl::drawPlayerTable() {
  for (int i = 0; i < data::kPrograms; ++i) {
    const PlayerView& p = players_[i];
    PlayerRow row{};
    row.mode = p.mode;
    row.called = c_.runner.called(i);
    row.state = c_.runner.runState(i);
    row.cueNumber = p.currentLine == -1 ? "" : data::cueNumberText(c_.show.cueNumbers, i, p.currentLine);
    row.sceneCell = "    ";
    row.sceneFromCueLine = false;
    if (p.sceneSlotA >= 0 && p.sceneSlotA < data::kSceneSlots) {
      std::int16_t number = -1;
      char name[21] = {};
      c_.show.store.getScene(p.sceneSlotA, &number, name, nullptr);
      if (number != -1) {
        row.sceneCell = ui::formatText("%4d", number);
        row.sceneFromCueLine = name[0] == 0x01;
      }
    }
    row.fromWeight = p.fromWeight;
    row.toWeight = p.toWeight;
    row.chase = p.chase;
    row.master = p.master;
    row.crossFromWeight = p.crossFromWeight;
    row.crossToWeight = p.crossToWeight;
    put(37, 6 + i, playerRowPieces(i, n_, row));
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

void RunDesk::Impl::drawGrid(const data::Level* values) {
  ui::drawLevelGrid(c_.screen, grid_, values, false);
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
  desk_ = std::make_unique<RunDesk>(c_, sjis("内部クロック実行"), ui::kFrameBlock,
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
    platform::GateHold hold(c_.show.gate);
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
    case ui::fKey(1):
      player.mode = data::RunOnce;
      break;
    case ui::fKey(2):
      player.mode = data::RunRepeat;
      break;
    case ui::fKey(4):
      desk_->switchView();
      break;
    case ui::fKey(5):
      c_.runner.startRun(n_);
      break;
    case ui::fKey(6): {
      c_.runner.stopCues(n_);
      platform::GateHold hold(c_.show.gate);
      engine::resetLayers(player);
      break;
    }
    case ui::fKey(7):
      c_.runner.pauseRun(n_);
      break;
    case ui::fKey(8):
      c_.runner.resumeRun(n_);
      break;
    case ui::fKey(10):
      if (ui::confirmYesNo(c_.screen, desk_->window(), sjis("暗転してもいいですか ? ")) == 1) {
        c_.runner.blackoutAll();
      }
      break;
    case ui::kKeyUp:
      n_ = n_ == 0 ? data::kPrograms - 1 : n_ - 1;
      break;
    case ui::kKeyDown:
      n_ = n_ == data::kPrograms - 1 ? 0 : n_ + 1;
      break;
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
  const int step = (value & 0xFF) / 16;
  static const int kColours[] = {ui::kWhite, ui::kLightGreen, ui::kYellow};
  const int fg = step == 0 ? int{ui::kBlue} : kColours[(role >= 0 && role <= 2) ? role : 0];
  return {std::string{'\xF0', static_cast<char>(0x40 + step)}, fg, bg};
}

TextPieces playerRowPieces(int i, int n, const PlayerRow& row) {
  TextPieces pieces;
  pieces.push_back({ui::formatText(" %2d", i + 1), ui::kYellow, i == n ? int{ui::kGreen} : kWindowBg});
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
  pieces.push_back({ui::formatText("%02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60) +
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
