/*
 * These helpers play the far end of a device under test: a pty pair for a serial port, a FIFO for
 * a raw device, and a scratch directory for their files. Constructors do not throw on a failed
 * system call; they leave a descriptor at -1 or a path empty, which the later calls check first.
 * Reads gather bytes until the source falls quiet or empty, so a test gets one whole vector.
 */
#include "platform/devices/test_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace dimoria::platform::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's inside `pattern` itself, so the
  // path is stored only after it succeeds.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dimoria-test-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

PtyPair::PtyPair() {
  char name[256] = {};
  if (::openpty(&controller_, &port_, name, nullptr, nullptr) != 0) {
    controller_ = port_ = -1;
    return;
  }
  path_ = name;
  ::fcntl(controller_, F_SETFL, ::fcntl(controller_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  if (controller_ >= 0) ::close(controller_);
  if (port_ >= 0) ::close(port_);
}

std::vector<std::uint8_t> PtyPair::read(std::chrono::milliseconds first) {
  std::vector<std::uint8_t> out;
  if (controller_ < 0) return out;
  int wait = static_cast<int>(first.count());
  for (;;) {
    pollfd p{controller_, POLLIN, 0};
    // After a hang-up poll can return POLLHUP without POLLIN; breaking there keeps the loop from
    // spinning.
    if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN)) break;
    std::uint8_t buffer[512];
    const ssize_t n = ::read(controller_, buffer, sizeof buffer);
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
    // The long wait covers only the first chunk: bytes arriving at 200 ms end the call near 230 ms
    // if nothing follows.
    wait = 30;
  }
  return out;
}

int PtyPair::outputBaud() const {
  termios t{};
  if (port_ < 0 || ::tcgetattr(port_, &t) != 0) return 0;
  switch (::cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    default: return 0;
  }
}

bool PtyPair::isRaw8N1() const {
  termios t{};
  if (port_ < 0 || ::tcgetattr(port_, &t) != 0) return false;
  return (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & PARENB) && !(t.c_cflag & CSTOPB) &&
         !(t.c_oflag & OPOST) && !(t.c_lflag & (ICANON | ECHO));
}

// Both ends must close, since this object holds the port side open too. The -1 values keep the
// destructor from closing a reused descriptor number.
void PtyPair::hangUp() {
  if (controller_ >= 0) ::close(controller_);
  controller_ = -1;
  if (port_ >= 0) ::close(port_);
  port_ = -1;
}

FifoReader::FifoReader(const std::string& path) : path_(path) {
  if (!makeFifo(path)) return;
  // O_NONBLOCK lets the reading end open before there is a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FifoReader::~FifoReader() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

void FifoReader::shrinkBuffer(int bytes) {
  if (fd_ >= 0) ::fcntl(fd_, F_SETPIPE_SZ, bytes);
}

std::vector<std::uint8_t> FifoReader::readAvailable() {
  std::vector<std::uint8_t> out;
  if (fd_ < 0) return out;
  std::uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // Zero means no writer is left, and -1 with EAGAIN means an empty pipe; either ends the read.
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dimoria::platform::testing
