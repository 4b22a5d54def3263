#include "platform/terminal/ncurses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <thread>

#include <ncursesw/curses.h>

#include "platform/terminal/cell_text.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminfo_keys.h"
#include "platform/text/sjis.h"

namespace dimoria::platform {
namespace {

constexpr int kEscDelayMs = 25;
constexpr int kPollSliceMs = 200;
// What one look at the terminal reads at most, and how many decoded keys a
// pause takes in before it leaves the rest to the terminal's own buffer:
// a flood of input never keeps the console from its screen or grows its
// memory without end.
constexpr std::size_t kMostReadAtOnce = 64 * 1024;
constexpr std::size_t kMostKeysInAPause = 1024;
// Alt+F10, the output hold: the one key that works on every screen.
constexpr std::uint16_t kHoldKeyWord = 0x7100;

volatile sig_atomic_t gStopSignal = 0;
volatile sig_atomic_t gResized = 0;
// Written by the signal handlers, polled by every key wait: a signal that
// lands on another thread still ends the main thread's wait at once, so
// the waits need no slices to notice it.
int gSignalPipe[2] = {-1, -1};

void noteSignal() {
  if (gSignalPipe[1] < 0) return;
  const char byte = 1;
  ssize_t ignored = write(gSignalPipe[1], &byte, 1);  // async-signal-safe
  (void)ignored;
}
termios gSaved{};
bool gHaveSaved = false;
volatile sig_atomic_t gActive = 0;
bool gDirect = false;
bool gAtexitDone = false;

// A stop signal ends the console within 2 s whatever the main thread is
// doing: it notices the signal at its next key wait or pause, and when it
// has not ended after kStopGraceMs (blocked in a read of a medium that went
// away, waiting for a command ...) the watchdog runs the orderly shut-down
// itself. Should that hang too, the last resort restores the terminal and
// ends the process kLastResortMs later. Whole-file writes go beside their
// file and are renamed when complete, so ending at any moment leaves no
// half-written file in place of one.
constexpr int kStopGraceMs = 1200;
constexpr int kLastResortMs = 600;
sem_t gStopPosted;
volatile sig_atomic_t gWatchdogReady = 0;
void (*volatile gOnTerminate)(int) = nullptr;

void onStopSignal(int sig) {
  if (gStopSignal == 0) {
    gStopSignal = sig;
    if (gWatchdogReady) sem_post(&gStopPosted);  // async-signal-safe
  }
  noteSignal();
}

void blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The async-signal-safe part of a restore, for the last resort.
void restoreTerminalNow();

void startStopWatchdog() {
  if (sem_init(&gStopPosted, 0, 0) != 0) return;
  std::thread([] {
    // The signals go to the main thread, whose waits they interrupt.
    blockStopSignals();
    while (sem_wait(&gStopPosted) != 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopGraceMs));
    const int sig = gStopSignal;
    std::thread([sig] {
      blockStopSignals();
      std::this_thread::sleep_for(std::chrono::milliseconds(kLastResortMs));
      restoreTerminalNow();
      _exit(128 + sig);
    }).detach();
    if (auto* handler = gOnTerminate) handler(sig);
    restoreTerminalNow();
    _exit(128 + sig);
  }).detach();
  gWatchdogReady = 1;
}
void onWinch(int) {
  gResized = 1;
  noteSignal();
}

// Async-signal-safe restore: terminal modes, colours, cursor and the main
// screen.
void restoreTerminalNow() {
  if (gActive) {
    static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
    if (gHaveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    tcflush(STDIN_FILENO, TCIFLUSH);
    gActive = 0;
  }
}

// For crashes: the restore, then the signal's own action.
void onCrash(int sig) {
  restoreTerminalNow();
  signal(sig, SIG_DFL);
  raise(sig);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a key wait wakes up at once
  sigaction(sig, &sa, nullptr);
}

void writeAll(const std::string& s) {
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool utf8Locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

short pairFor(std::uint8_t attr, ColourMode mode) {
  if (mode == ColourMode::Ansi8) {
    int fg = nearest16(attr & 15) & 7;
    int bg = nearest16(attr >> 4) & 7;
    return static_cast<short>(bg * 8 + (7 - fg));
  }
  return static_cast<short>(COLOR_PAIRS > 256 ? attr + 1 : attr);
}

void initPairs(ColourMode mode) {
  if (mode == ColourMode::Ansi8) {
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        int p = bg * 8 + (7 - fg);
        if (p > 0) init_pair(static_cast<short>(p), static_cast<short>(fg), static_cast<short>(bg));
      }
    return;
  }
  for (int a = 0; a < 256; ++a) {
    short p = pairFor(static_cast<std::uint8_t>(a), mode);
    if (p == 0) continue;
    int fg = mode == ColourMode::Cube256 ? nearest256(a & 15) : nearest16(a & 15);
    int bg = mode == ColourMode::Cube256 ? nearest256(a >> 4) : nearest16(a >> 4);
    init_pair(p, static_cast<short>(fg), static_cast<short>(bg));
  }
}

// The character of one UTF-8 sequence. The glyphs' texts are well formed:
// they are decoded here, and anything else goes to the C library.
wchar_t toWide(const std::string& utf8) {
  const auto lead = utf8.empty() ? 0u : static_cast<unsigned char>(utf8[0]);
  const std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                                                           : 0;
  if (length != 0 && utf8.size() == length) {
    char32_t cp = length == 1 ? lead : lead & (0xFFu >> (length + 1));
    bool ok = true;
    for (std::size_t i = 1; i < length; ++i) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      ok = ok && (b & 0xC0) == 0x80;
      cp = cp << 6 | (b & 0x3F);
    }
    // Three bytes for what two would hold, or a surrogate, are not well formed.
    if (ok && !(length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) && cp != 0)
      return static_cast<wchar_t>(cp);
  }
  std::mbstate_t st{};
  wchar_t wc = 0;
  std::size_t n = std::mbrtowc(&wc, utf8.data(), utf8.size(), &st);
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return L'?';
  return wc;
}

}  // namespace

void restoreTerminal() {
  if (!gActive) return;
  gActive = 0;
  if (gDirect) writeAll("\x1b[0m");
  endwin();
  if (gHaveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  // Keys typed while the console was busy were meant for it, not for the
  // shell that gets the terminal next.
  tcflush(STDIN_FILENO, TCIFLUSH);
}

std::unique_ptr<NcursesTerminal> NcursesTerminal::open(std::string& error) {
  if (gActive) {
    error = "the terminal is already open";
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  if (!utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!utf8Locale()) {
    error = "no UTF-8 locale (C.UTF-8) is available";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TERM is not set";
    return nullptr;
  }
  if (!cursorAddressing(term, error)) return nullptr;
  gHaveSaved = tcgetattr(STDIN_FILENO, &gSaved) == 0;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    error = std::string("unknown terminal type: ") + term;
    return nullptr;
  }
  set_term(screen);
  gActive = 1;
  if (!gAtexitDone) {
    std::atexit(restoreTerminal);
    gAtexitDone = true;
  }
  std::unique_ptr<NcursesTerminal> t(new NcursesTerminal());
  for (const TerminfoKey& k : currentTerminfoKeys(term))
    t->decoder_.learn(k.sequence, k.key.n, k.key.mods);
  t->wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // ncurses would look for typed keys before each update and leave the
  // update half done when one waits; the console reads its keys itself
  // and wants every screen drawn whole.
  typeahead(-1);
  // The cursor is hidden: an update leaves it where it ended instead of
  // moving it back to a place nobody sees.
  leaveok(stdscr, TRUE);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  curs_set(0);

  const char* colourTerm = std::getenv("COLORTERM");
  bool rgb = colourTerm &&
             (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
  if (!rgb) rgb = tigetflag(const_cast<char*>("RGB")) > 0;
  if (has_colors()) {
    start_color();
    if (rgb) {
      t->mode_ = ColourMode::TrueColour;
    } else if (COLORS >= 256 && COLOR_PAIRS >= 256) {
      t->mode_ = ColourMode::Cube256;
    } else if (COLORS >= 16 && COLOR_PAIRS >= 256) {
      t->mode_ = ColourMode::Ansi16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      t->mode_ = ColourMode::Ansi8;
    }
    if (t->mode_ != ColourMode::TrueColour && t->mode_ != ColourMode::Mono) initPairs(t->mode_);
  } else if (rgb) {
    t->mode_ = ColourMode::TrueColour;
  }
  gDirect = t->mode_ == ColourMode::TrueColour;

  if (!gWatchdogReady) startStopWatchdog();
  if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    gSignalPipe[0] = gSignalPipe[1] = -1;  // the waits then poll in slices
  }
  install(SIGTERM, onStopSignal);
  install(SIGHUP, onStopSignal);
  install(SIGINT, onStopSignal);
  install(SIGQUIT, onStopSignal);
  install(SIGWINCH, onWinch);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) install(sig, onCrash);
  erase();
  refresh();
  return t;
}

NcursesTerminal::~NcursesTerminal() {
  restoreTerminal();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void NcursesTerminal::setTerminationHandler(void (*handler)(int)) {
  onTerminate_ = handler;
  gOnTerminate = handler;
}

void NcursesTerminal::wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  // Non-blocking: a counter that is already up needs nothing more.
  ssize_t ignored = write(wakeFd_, &one, sizeof one);
  (void)ignored;
}

void NcursesTerminal::exitProgram(int code, const std::string& message) {
  restoreTerminal();
  if (!message.empty()) {
    auto utf8 = cp932ToUtf8(message);
    std::string text = (utf8 ? *utf8 : message) + "\n";
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
  }
  std::exit(code);
}

void NcursesTerminal::suspend() {
  if (!gActive) return;
  if (gDirect) writeAll("\x1b[0m");
  def_prog_mode();
  endwin();
  if (gHaveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  // Nor for the program it is handed to.
  tcflush(STDIN_FILENO, TCIFLUSH);
  decoder_.clear();
  peeked_.reset();
}

void NcursesTerminal::resume() {
  if (!gActive) return;
  reset_prog_mode();
  curs_set(0);
  directValid_ = false;
  clearok(curscr, TRUE);
  refresh();
  draw(true);
}

bool NcursesTerminal::interactive() { return isatty(STDIN_FILENO) != 0; }

std::uint64_t NcursesTerminal::nowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void NcursesTerminal::bell() {
  if (gDirect) {
    writeAll("\a");
  } else {
    beep();
  }
}

void NcursesTerminal::handleEvents() {
  if (gStopSignal) {
    int sig = gStopSignal;
    if (onTerminate_) onTerminate_(sig);
    exitProgram(128 + sig);
  }
  if (gResized) {
    gResized = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resize_term(ws.ws_row, ws.ws_col);
    }
    directValid_ = false;
    draw(true);
  }
}

// A pause listens: bytes that arrive meanwhile are read and dated, so an
// Esc typed during a message's pause and a digit typed after the delay
// stay two keys instead of merging into Alt+digit.
void NcursesTerminal::sleepMs(int ms) {
  std::uint64_t end = nowMs() + static_cast<std::uint64_t>(ms > 0 ? ms : 0);
  for (;;) {
    handleEvents();
    std::uint64_t now = nowMs();
    if (now >= end) return;
    auto wait = static_cast<int>(std::min<std::uint64_t>(end - now, kPollSliceMs));
    if (decoder_.queued() >= kMostKeysInAPause) {
      poll(nullptr, 0, wait);
      continue;
    }
    if (decoder_.pending()) {
      const std::uint64_t due = decoder_.heldSinceMs() + kEscDelayMs;
      if (now >= due) {
        if (!readPending()) decoder_.delayPassed();
        continue;
      }
      wait = std::min(wait, static_cast<int>(due - now));
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, wait) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) readPending();
  }
}

// Reads everything the terminal has sent so far, without waiting, however
// many reads it takes: a burst is decoded whole, never cut where one read
// ends (beyond kMostReadAtOnce the rest waits for the next look, which
// comes before any Esc is decided). True when a byte was read.
bool NcursesTerminal::readPending() {
  bool any = false;
  for (std::size_t total = 0; total < kMostReadAtOnce;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return any;
    unsigned char buf[4096];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return any;
      exitProgram(1);
    }
    if (n == 0) {
      // The terminal went away without a hang-up signal.
      if (onTerminate_) onTerminate_(SIGHUP);
      exitProgram(128 + SIGHUP);
    }
    const std::uint64_t at = nowMs();
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], at);
    total += static_cast<std::size_t>(n);
    any = true;
  }
  return any;
}

// The next decoded key for the screen. While the window is too small for
// the screen the operator cannot see what a key would change, so every key
// but the output hold is dropped.
std::optional<KeyEvent> NcursesTerminal::nextKey() {
  while (auto e = decoder_.next()) {
    if (tooSmall_ && e->word != kHoldKeyWord) continue;
    return e;
  }
  return std::nullopt;
}

// Waits until the decoder holds a key or timeoutMs passed (-1: no limit).
// An Esc that may begin a sequence stands alone only when nothing more is
// waiting at the terminal and kEscDelayMs passed since the Esc arrived;
// a screen busy meanwhile therefore never turns a sequence into Esc. With
// `wakeable` the wait also ends at a wake(); the wake-up is used up.
bool NcursesTerminal::fill(int timeoutMs, bool wakeable) {
  const std::uint64_t start = nowMs();
  for (;;) {
    handleEvents();
    KeyDecoder& d = decoder_;
    if (peeked_) return true;
    if (auto e = nextKey()) {
      peeked_ = e;
      return true;
    }
    int wait;
    std::uint64_t now = nowMs();
    if (d.pending()) {
      const std::uint64_t due = d.heldSinceMs() + kEscDelayMs;
      if (now >= due) {
        if (!readPending()) d.delayPassed();
        continue;
      }
      wait = static_cast<int>(due - now);
    } else if (timeoutMs >= 0 && now >= start + static_cast<std::uint64_t>(timeoutMs)) {
      return false;
    } else {
      // With the signal pipe a signal ends the wait itself; without it the
      // wait looks at the signal flags every slice.
      const std::uint64_t slice = gSignalPipe[0] >= 0 ? ~std::uint64_t{0} : kPollSliceMs;
      wait = timeoutMs < 0 ? (gSignalPipe[0] >= 0 ? -1 : kPollSliceMs)
                           : static_cast<int>(std::min<std::uint64_t>(
                                 start + static_cast<std::uint64_t>(timeoutMs) - now, slice));
    }
    pollfd p[3] = {{STDIN_FILENO, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const nfds_t count = wakeable && wakeFd_ >= 0 ? 3 : 2;
    int r = poll(p, count, wait);
    if (r <= 0) continue;  // a signal (handled at the top) or the wait is over
    if ((p[1].revents & POLLIN) != 0) {
      char bytes[64];
      while (read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
      }
      continue;  // the flags are handled at the top
    }
    if (count == 3 && (p[2].revents & POLLIN) != 0) {
      std::uint64_t value = 0;
      ssize_t ignored = read(wakeFd_, &value, sizeof value);
      (void)ignored;
      // A key that is already there is still the answer.
      if ((p[0].revents & POLLIN) == 0) return false;
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    readPending();
  }
}

std::optional<KeyEvent> NcursesTerminal::readKey(int timeoutMs) {
  if (!fill(timeoutMs, false)) return std::nullopt;
  auto e = peeked_;
  peeked_.reset();
  return e;
}

bool NcursesTerminal::keyWaiting(int timeoutMs) { return fill(timeoutMs, true); }

void NcursesTerminal::present(const Cells& cells) {
  last_ = cells;
  haveCells_ = true;
  draw(false);
}

void NcursesTerminal::draw(bool force) {
  if (!haveCells_) return;
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows < kRows || cols < kColumns) {
    attr_set(A_NORMAL, 0, nullptr);
    erase();
    const std::string notice = "Please enlarge the terminal to 80 x 25 or more (now " +
                               std::to_string(cols) + " x " + std::to_string(rows) + ").";
    mvaddnstr(0, 0, notice.c_str(), cols);
    if (gDirect) clearok(stdscr, TRUE);
    refresh();
    tooSmall_ = true;
    directValid_ = false;
    return;
  }
  if (tooSmall_) {
    tooSmall_ = false;
    force = true;
    erase();
  }
  if (gDirect) {
    drawDirect(force);
  } else {
    drawCurses(force);
  }
}

// Only rows that changed since the last draw are handed to ncurses, and of
// such a row only the glyphs from just before its first changed cell to
// just after its last, and on from there while a glyph is drawn otherwise
// than ncurses has it (a double-byte character split or joined, a blank
// that takes on its neighbour's colours); nothing is written when no row
// changed. ncurses then sends only the cells that differ from what the
// terminal shows.
void NcursesTerminal::drawCurses(bool force) {
  bool changed = false;
  const bool whole = force || !directValid_;
  for (int y = 0; y < kRows; ++y) {
    const std::size_t base = static_cast<std::size_t>(y * kColumns);
    int from = 0, to = kColumns - 1;
    if (!whole) {
      if (std::memcmp(&drawn_[base], &last_[base], sizeof(Cell) * kColumns) == 0) continue;
      while (drawn_[base + from] == last_[base + from]) ++from;
      while (drawn_[base + to] == last_[base + to]) --to;
      from = std::max(0, from - 1);
      to = std::min(kColumns - 1, to + 1);
    }
    changed = true;
    Handed* handed = &handed_[base];
    // The glyphs from the one that covers `from`, after the colours the
    // glyph before it was drawn with.
    const int start = glyphStart(&last_[base], kColumns, from);
    int previous = start > 0 ? handed[start - 1].drawnAttr : -1;
    for (Glyph& g : rowGlyphs(&last_[base + static_cast<std::size_t>(start)], kColumns - start)) {
      g.column += start;
      attr_t a = A_NORMAL;
      short pair = 0;
      int attr = -1;
      if (mode_ != ColourMode::Mono) {
        attr = drawnAttr(g, previous);
        previous = attr;
        pair = pairFor(static_cast<std::uint8_t>(attr), mode_);
        if (mode_ == ColourMode::Ansi8 && nearest16(attr & 15) >= 8) a |= A_BOLD;
      } else if ((g.attr >> 4) > (g.attr & 15)) {
        a |= A_REVERSE;
      }
      if (g.column + g.cells - 1 < from) continue;
      wchar_t wc = toWide(g.utf8);
      int width = wcwidth(wc);
      if (width < 1 || width > g.cells) {
        wc = L'?';
        width = 1;
      }
      const Handed first{wc, a, pair, attr};
      // The second cell of a double-byte glyph: a blank beside a character
      // one column wide, else the right half of the wide one.
      const Handed second{g.cells == 2 && width == 1 ? L' ' : L'\0', a, pair, attr};
      if (g.column > to && handed[g.column] == first &&
          (g.cells == 1 || handed[g.column + 1] == second))
        break;
      wchar_t text[2] = {wc, 0};
      cchar_t cc;
      setcchar(&cc, text, a, pair, nullptr);
      mvadd_wch(y, g.column, &cc);
      handed[g.column] = first;
      if (g.cells == 2) {
        handed[g.column + 1] = second;
        if (width == 1) {
          wchar_t blank[2] = {L' ', 0};
          setcchar(&cc, blank, a, pair, nullptr);
          mvadd_wch(y, g.column + 1, &cc);
        }
      }
    }
  }
  drawn_ = last_;
  directValid_ = true;
  if (!changed) return;
  if (force) clearok(curscr, TRUE);
  refresh();
}

void NcursesTerminal::drawDirect(bool force) {
  std::string out;
  if (force || !directValid_) out += "\x1b[0m\x1b[2J";
  // Of each row only the span from its first to its last changed cell, and
  // one cell beyond each end: a double-byte pair that a change made or
  // split is drawn whole.
  const bool whole = force || !directValid_;
  for (int y = 0; y < kRows; ++y) {
    std::size_t base = static_cast<std::size_t>(y * kColumns);
    int from = 0, to = kColumns - 1;
    if (!whole) {
      while (from < kColumns && drawn_[base + from] == last_[base + from]) ++from;
      if (from == kColumns) continue;
      while (drawn_[base + to] == last_[base + to]) --to;
      from = std::max(0, from - 1);
      to = std::min(kColumns - 1, to + 1);
    }
    out += trueColourRow(&last_[base], kColumns, y, from, to);
  }
  drawn_ = last_;
  directValid_ = true;
  if (out.empty()) return;
  out += "\x1b[0m";
  writeAll(out);
}

}  // namespace dimoria::platform
