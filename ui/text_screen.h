// The console's text screen: 80 x 25 cells of code page 932 bytes and
// attributes, a text window with its cursor and colours, one save buffer
// for rows 1-24, the key reader with the output-hold hotkey, beeps, the
// blink clock, large letters and the fatal-error screen. Coordinates are
// 1-based, column first. Cell writes land in the buffer; the terminal is
// brought up to date by refreshScreen and before every wait (key, pause).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/screen_font.h"
#include "platform/terminal/terminal.h"

namespace dimoria::ui {

struct Window;

// The 16 text colours by their use.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

struct ColourScheme {
  std::int16_t desktopColour = 1;
  std::int16_t selectionColour = 2;
  std::int16_t menuLabelColour = 15;
  std::int16_t messageColour = 15;
  std::int16_t pickFrameColour = 10;
  std::int16_t pickBodyColour = 6;
  std::int16_t boxFrameColour = 15;
  std::int16_t boxBodyColour = 7;
  std::int16_t boxTextColour = 0;
  std::int16_t blinkMask = 8;  // tick-count bit of the blink period
};

// What the screen needs from the engine, handed in by start-up.
struct EngineHooks {
  // Toggles the output hold and returns its new state (true = held).
  std::function<bool()> toggleHold;
  // The output hold as it is now (true = held), for the status cell.
  std::function<bool()> holdState;
  // True while the configured DMX output reaches nobody (every send fails);
  // the status cell then says so instead of the hold.
  std::function<bool()> outputFault;
  // The engine's free-running tick count (50 Hz), read by the tap key.
  std::function<std::uint32_t()> freeTicks;
  // Milliseconds into the wall clock's current second (-1: not known): key
  // waits then end just after the second turns instead of polling.
  std::function<int()> wallMsIntoSecond;
};

class TextScreen {
 public:
  explicit TextScreen(platform::Terminal& terminal);

  platform::Terminal& terminal() { return terminal_; }

  // --- text window and output -------------------------------------------
  void setTextWindow(int left, int top, int right, int bottom);
  void gotoXY(int x, int y);
  int whereX() const { return curX_; }
  int whereY() const { return curY_; }
  void setForeground(int colour);
  void setBackground(int colour);
  void setAttribute(std::uint8_t attr) { attr_ = attr; }
  std::uint8_t attribute() const { return attr_; }
  void putChar(char c);
  void putString(std::string_view text);
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void clearWindow();

  // --- helpers --------------------------------------------------------
  void resetTextWindow();
  void saveScreen();
  // Copies the saved rows back; a status cell among them is drawn again with
  // the hold as it is now, not as it was when the screen was saved.
  void restoreScreen();
  void refreshScreen();
  void putCell(int x, int y, std::uint8_t ch, int fg, int bg);
  void setCellColour(int x, int y, int fg, int bg);
  void fillRect(int left, int top, int right, int bottom, int bg);
  void paintDesktop();
  void paintBackground(int count, int bg);
  void setBlackOn(int bg);
  void setTextStyle(int style);
  void putSpaces(int n);
  void putUnderscored(std::string_view text);
  void putFullWidth(std::string_view text);
  void drawBigText(std::string_view text, int fill, int shadow);
  void drawStatusIndicator();

  // The cells as they are now (1-based).
  platform::Cell cell(int x, int y) const { return cells_[index(x, y)]; }
  std::string textAt(int x, int y, int n) const;
  // Cell writes since the screen was made, changed cells or not: what the
  // drawing of the screens costs, for the tests that keep it small.
  std::uint64_t cellWrites() const { return cellWrites_; }
  // Changes of the cells since the screen was made (a write that changed a
  // cell, a restored screen): a screen that keeps what it drew knows that
  // nothing drew over it while this count stands where it left it.
  std::uint64_t cellChanges() const { return cellChanges_; }

  // --- keys and timing ------------------------------------------------
  std::uint16_t readKey();
  std::uint16_t readCommandKey();
  // True when a key is waiting. Otherwise waits for one until the tick
  // wakes the terminal (it changed what a screen shows), the blink phase
  // turns (while a screen asked for it within the last second) or 160 ms
  // passed, then returns false: loops redraw and wait again.
  bool keyWaiting();
  // Whether a key can be read now, without waiting (work loops that check
  // for Esc between their steps).
  bool keyReady();
  int shiftState() const;
  // The blink phase, for something drawn blinking: asking for it makes
  // the key waits end at its turns for a while.
  bool blinkPhaseOn();
  void pauseMs(int n);
  void beepClick();
  void beepOk();
  void beepError();
  void beepQuestion();
  // Shows "致命的エラー:" and the text, waits for a key when someone can
  // answer, and ends the program with exit code 1.
  [[noreturn]] void fatalError(std::string_view text);
  // Engine ticks (20 ms) of the screen's clock, for the blink.
  std::uint32_t tickCount();

  // --- input method: the terminal's own; conversion cannot be switched --
  int fepInit() { return 0; }
  void fepOn() {}
  void fepOff() {}
  int fepIsOn() const { return 0; }
  void fepRestore() {}

  // --- state the toolkit shares ----------------------------------------
  ColourScheme scheme;
  bool buzzerOn = true;
  // When set, the beeps follow it instead of buzzerOn: start-up points it at
  // the show's buzzer setting, so every change of the settings (a load,
  // "erase all data", the settings editor) is heard at once.
  std::function<bool()> buzzerSetting;
  int delayFactor = 1;
  bool hold = false;  // output hold as last shown (without holdState: the hold)
  EngineHooks hooks;
  Window* frontWindow = nullptr;
  Window* currentWindow = nullptr;
  std::string menuLabels;  // the label string the menu bar last drew
  std::optional<platform::ScreenFont> font;

  int textLeft() const { return winLeft_; }
  int textTop() const { return winTop_; }
  int textRight() const { return winRight_; }
  int textBottom() const { return winBottom_; }

 private:
  static std::size_t index(int x, int y) {
    return static_cast<std::size_t>((y - 1) * platform::kColumns + (x - 1));
  }
  void writeCell(int x, int y, std::uint8_t ch, std::uint8_t attr);
  bool buzzing() const { return buzzerSetting ? buzzerSetting() : buzzerOn; }
  // The hold as it is now (holdState when set), remembered in `hold`.
  bool holdNow();
  // Whether the status cell is on row 24 now, and redrawing it when the
  // hold or the output fault changed since it was drawn.
  bool statusShown() const;
  void refreshStatusCell();
  void flush();
  void tone(int totalMs);

  platform::Terminal& terminal_;
  platform::Cells cells_{};
  platform::Cells saved_{};
  bool dirty_ = true;
  std::uint64_t cellWrites_ = 0;
  std::uint64_t cellChanges_ = 0;
  int winLeft_ = 1, winTop_ = 1, winRight_ = 80, winBottom_ = 24;
  int curX_ = 1, curY_ = 1;
  std::uint8_t attr_ = 0x07;
  std::uint8_t lastModifiers_ = 0;
  // When a draw last asked for the blink phase: key waits follow the
  // blink's turns only while something on the screen blinks.
  std::optional<std::uint64_t> blinkAskedMs_;
};

// 0 = single-byte character, 1 = Shift-JIS lead byte, 2 = trail byte, for
// the byte at pos (0 for an empty text).
int byteTypeAt(std::string_view text, std::size_t pos);

}  // namespace dimoria::ui
