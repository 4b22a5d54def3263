// The ncurses terminal on a real pseudo-terminal: a child process opens it
// on the pty's slave side and reports every key it reads; the test writes
// the bytes a terminal emulator would send to the master side.
#include "platform/terminal/ncurses_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace dimoria::platform {
namespace {

constexpr std::uint16_t kDown = 0x50E0;
constexpr std::uint16_t kUp = 0x48E0;
constexpr std::uint16_t kF10 = 0x4400;
constexpr std::uint16_t kAltF10 = 0x7100;
constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kEscKey = 0x011B;
constexpr std::uint16_t kLetterP = 0x1970;  // makes the reader pause as a message does
constexpr std::uint16_t kLetterQ = 0x1071;  // ends the reader

// The reader: every key word on its own line to `report`. After every
// `busyEvery`-th key it draws and then reads nothing for `busyMs`, as a
// screen does that redraws a long list; after "p" it pauses 400 ms the way
// a message stays up.
[[noreturn]] void runReader(int report, int busyEvery, int busyMs) {
  std::string error;
  auto terminal = NcursesTerminal::open(error);
  if (!terminal) {
    dprintf(report, "error %s\n", error.c_str());
    _exit(2);
  }
  Cells cells{};
  terminal->present(cells);
  dprintf(report, "ready\n");
  int count = 0;
  for (;;) {
    auto e = terminal->readKey(10000);
    if (!e || e->word == kLetterQ) break;
    dprintf(report, "%04X\n", e->word);
    ++count;
    if (e->word == kLetterP) {
      terminal->sleepMs(400);
    } else if (busyEvery > 0 && count % busyEvery == 0) {
      terminal->present(cells);
      std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
    }
  }
  dprintf(report, "end\n");
  terminal.reset();
  _exit(0);
}

class PtyReader {
 public:
  PtyReader(int busyEvery, int busyMs) {
    int fds[2];
    if (pipe(fds) != 0) return;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      close(fds[0]);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLORTERM");
      runReader(fds[1], busyEvery, busyMs);
    }
    close(fds[1]);
    report_ = fds[0];
  }
  ~PtyReader() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
  }

  bool started() { return pid_ > 0 && waitForReport("ready\n", 10000); }

  void send(const std::string& bytes) {
    // One write, as a terminal emulator passes on a burst.
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void resize(int cols, int rows) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Reads the child's output and its report for `ms`.
  void pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
      if (poll(p, 2, 10) <= 0) continue;
      char buf[4096];
      if (p[0].revents & POLLIN) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) screen_.append(buf, static_cast<std::size_t>(n));
      }
      if (p[1].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(report_, buf, sizeof buf);
        if (n > 0) report_text_.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  bool waitForReport(const std::string& text, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (report_text_.find(text) != std::string::npos) return true;
      pump(20);
    }
    return report_text_.find(text) != std::string::npos;
  }
  bool waitForScreen(std::size_t from, const std::string& text, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (screen_.find(text, from) != std::string::npos) return true;
      pump(20);
    }
    return false;
  }
  std::size_t screenSize() const { return screen_.size(); }

  // The words reported once the reader has ended (after "q").
  std::vector<std::uint16_t> words() {
    EXPECT_TRUE(waitForReport("end\n", 30000)) << report_text_.substr(0, 200);
    std::vector<std::uint16_t> out;
    std::size_t at = report_text_.find("ready\n");
    if (at == std::string::npos) return out;
    at += 6;
    while (at < report_text_.size()) {
      std::size_t nl = report_text_.find('\n', at);
      if (nl == std::string::npos) break;
      std::string line = report_text_.substr(at, nl - at);
      at = nl + 1;
      if (line == "end") break;
      out.push_back(static_cast<std::uint16_t>(std::strtoul(line.c_str(), nullptr, 16)));
    }
    return out;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  std::string screen_;
  std::string report_text_;
};

std::size_t countOf(const std::vector<std::uint16_t>& words, std::uint16_t w) {
  std::size_t n = 0;
  for (auto x : words) n += x == w;
  return n;
}

// 300 Down-Up pairs and 50 F10-Enter pairs arrive in one write while the
// reader stops now and then for longer than the Esc delay: an escape
// sequence cut where one read of the terminal ends is still one key.
TEST(NcursesTerminalKeys, BurstWhileBusyDecodesEveryKey) {
  PtyReader reader(20, 40);
  ASSERT_TRUE(reader.started());
  std::string burst;
  std::vector<std::uint16_t> expected;
  for (int i = 0; i < 300; ++i) {
    burst += "\x1b[B\x1b[A";
    expected.insert(expected.end(), {kDown, kUp});
  }
  for (int i = 0; i < 50; ++i) {
    burst += "\x1b[21~\r";
    expected.insert(expected.end(), {kF10, kEnter});
  }
  reader.send(burst);
  reader.pump(200);
  reader.send("q");
  const auto words = reader.words();
  EXPECT_EQ(countOf(words, kEscKey), 0u);
  EXPECT_EQ(words, expected);
}

// A held arrow key repeating over a link that splits each sequence after
// its Esc, while the reader is busy after every key: the rest is already
// waiting when the reader comes back, so no sequence becomes Esc.
TEST(NcursesTerminalKeys, SplitRepeatedArrowWhileBusyNeverBecomesEsc) {
  PtyReader reader(1, 30);
  ASSERT_TRUE(reader.started());
  for (int i = 0; i < 40; ++i) {
    reader.send("\x1b");
    reader.pump(3);
    reader.send("[B");
    reader.pump(4);
  }
  reader.send("q");
  const auto words = reader.words();
  EXPECT_EQ(words, std::vector<std::uint16_t>(40, kDown));
}

// Esc typed while a message pauses, then digits after the delay: Esc is
// the Esc key and the digits stay digits, although the reader only takes
// them after the pause.
TEST(NcursesTerminalKeys, EscDuringAPauseStaysEsc) {
  PtyReader reader(0, 0);
  ASSERT_TRUE(reader.started());
  reader.send("p");
  reader.pump(60);
  reader.send("\x1b");
  reader.pump(120);
  reader.send("127\r");
  reader.pump(500);
  reader.send("q");
  EXPECT_EQ(reader.words(), (std::vector<std::uint16_t>{kLetterP, kEscKey, '1', '2', '7', kEnter}));
}

// A lone Esc with nothing after it is the Esc key.
TEST(NcursesTerminalKeys, LoneEscIsEsc) {
  PtyReader reader(0, 0);
  ASSERT_TRUE(reader.started());
  reader.send("\x1b");
  reader.pump(200);
  reader.send("q");
  EXPECT_EQ(reader.words(), (std::vector<std::uint16_t>{kEscKey}));
}

// While the window is too small for the screen, typed keys are dropped
// except the output hold; once it is large again keys reach the screen.
TEST(NcursesTerminalKeys, KeysWhileTooSmallAreDroppedButTheHold) {
  PtyReader reader(0, 0);
  ASSERT_TRUE(reader.started());
  std::size_t before = reader.screenSize();
  reader.resize(60, 20);
  ASSERT_TRUE(reader.waitForScreen(before, "enlarge", 5000));
  reader.send("2\x1b[21;3~\x1b[B\r");
  reader.pump(200);
  before = reader.screenSize();
  reader.resize(80, 25);
  reader.pump(300);
  ASSERT_GT(reader.screenSize(), before);  // drawn again at full size
  reader.send("3q");
  EXPECT_EQ(reader.words(), (std::vector<std::uint16_t>{kAltF10, '3'}));
}

}  // namespace
}  // namespace dimoria::platform
