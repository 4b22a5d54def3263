/*
 * Drives up to `kSerialPortsMax` serial lines through termios, and offers a simulated set that
 * records calls and bytes. Port ids count from 1 and index `paths_` and `fds_` at id - 1.
 * `serialListPorts` is what opens the devices, so it has to run before the set-up, write and
 * shut-down calls, which do nothing on a port that is not open. A port leaves use through
 * `serialShutB`, the destructor or a write that finds it gone.
 */
#include "platform/devices/serial_ports.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/devices/timed_write.h"
#include "platform/system/log.h"

namespace dimoria::platform {

int baudOfCode(int baudCode) {
  switch (baudCode) {
    case 7: return 1200;
    case 9: return 2400;
    case 10: return 4800;
    case 12: return 9600;
    case 13: return 19200;
    // Zero marks an unknown code; `serialSetLine` turns it into a false result.
    default: return 0;
  }
}

namespace {

speed_t speedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    // Also catches the 0 of an unknown code, so the line still gets a valid speed.
    default: return B9600;
  }
}

// How long shut-down waits for queued output (a last "SA\r" at 1200 bit/s
// takes 25 ms on the wire).
constexpr std::chrono::milliseconds kDrainWait{250};

}  // namespace

// ---- termios -------------------------------------------------------------------

TermiosSerialPorts::TermiosSerialPorts(std::vector<std::string> paths) : paths_(std::move(paths)) {
  // Keeps every index into `paths_` valid for `fds_` as well.
  if (paths_.size() > kSerialPortsMax) paths_.resize(kSerialPortsMax);
  // 0 is a valid descriptor, so closed ports are marked with -1.
  fds_.fill(-1);
}

TermiosSerialPorts::~TermiosSerialPorts() {
  for (int id = 1; id <= kSerialPortsMax; ++id) closePort(id);
}

// Gives -1 for an id out of range as well as for a closed port, so one `fd < 0` test in the
// callers covers both.
int TermiosSerialPorts::fdOf(int id) const {
  if (id < 1 || id > kSerialPortsMax) return -1;
  return fds_[static_cast<std::size_t>(id - 1)];
}

void TermiosSerialPorts::closePort(int id) {
  if (id < 1 || id > kSerialPortsMax) return;
  int& fd = fds_[static_cast<std::size_t>(id - 1)];
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int TermiosSerialPorts::serialPresent() { return paths_.empty() ? -1 : 1; }

// Opens each port that is not open yet, so calling it again retries those that failed or went
// away. An id is listed even when its open failed; `serialPortOpen` tells the two apart. A small
// `capacity` shortens the list but not the opening.
int TermiosSerialPorts::serialListPorts(std::int16_t* ids, int capacity) {
  if (capacity > kSerialPortsMax) capacity = kSerialPortsMax;
  int count = 0;
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    int& fd = fds_[i];
    if (fd < 0 && !paths_[i].empty()) {
      do {
        fd = ::open(paths_[i].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
    }
    if (count < capacity) ids[count++] = static_cast<std::int16_t>(i + 1);
  }
  return count;
}

bool TermiosSerialPorts::serialPortOpen(int id) { return fdOf(id) >= 0; }

bool TermiosSerialPorts::serialSetLine(int id, int baudCode, int /*format*/) {
  const int fd = fdOf(id);
  if (fd < 0) return false;
  const int baud = baudOfCode(baudCode);
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;  // not a terminal: nothing to set
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  // CLOCAL makes the line ignore carrier detect, and CREAD turns the receiver on.
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  // With both at 0 a read returns at once with whatever has arrived.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speedOf(baud));
  ::cfsetospeed(&t, speedOf(baud));
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return false;
  // Code 12 sets 9600 and gives true; code 8 is unknown, so the line is set to 9600 all the same
  // and the result is false.
  return baud != 0;
}

void TermiosSerialPorts::serialSetupA(int id, int what) {
  const int fd = fdOf(id);
  if (fd < 0) return;
  // Tested first because the branches exclude each other: a request for both queues that also
  // matched the input test would flush only that one.
  if ((what & SerialBothQueues) == SerialBothQueues) ::tcflush(fd, TCIOFLUSH);
  else if (what & SerialInputQueue) ::tcflush(fd, TCIFLUSH);
  else if (what & SerialOutputQueue) ::tcflush(fd, TCOFLUSH);
}

// Belongs after `serialSetLine`, whose `cfmakeraw` clears IXON and would undo XON/XOFF flow
// control.
void TermiosSerialPorts::serialSetupB(int id, int flow) {
  const int fd = fdOf(id);
  if (fd < 0) return;
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return;
  // Both kinds are cleared before one is set, so a change of flow leaves nothing of the old one,
  // and any other value means no flow control.
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (flow == SerialFlowRtsCts) t.c_cflag |= CRTSCTS;
  if (flow == SerialFlowXonXoff) t.c_iflag |= IXON | IXOFF;
  ::tcsetattr(fd, TCSANOW, &t);
}

void TermiosSerialPorts::serialSetupC(int id) {
  const int fd = fdOf(id);
  if (fd < 0) return;
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);  // fails harmlessly on ports without modem lines
}

void TermiosSerialPorts::serialWrite(int id, const std::uint8_t* bytes, std::size_t count) {
  const int fd = fdOf(id);
  if (fd < 0 || bytes == nullptr || count == 0) return;
  // Bytes not taken within the wait are dropped, not queued.
  const WriteResult r = writeWithin(fd, bytes, count, kSerialReadyWait);
  // Nothing is reported: a serial write has no result for its caller. A port
  // that is gone is closed so that later writes cost nothing.
  if (r.outcome == WriteOutcome::Gone) {
    logWarning("serial port " + std::to_string(id) + " (" +
               paths_[static_cast<std::size_t>(id - 1)] + ") went away; its writes are dropped");
    // The log line comes first as it needs the path of this id; closing lets the next
    // `serialListPorts` try the device again.
    closePort(id);
  }
}

void TermiosSerialPorts::serialPutByte(int id, std::uint8_t byte) { serialWrite(id, &byte, 1); }

void TermiosSerialPorts::serialShutA(int id, int what) {
  const int fd = fdOf(id);
  if (fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kDrainWait;
  int queued = 0;
  // Output must drain before `serialSetupA`, which may discard what is still queued. A descriptor
  // without a queue count fails the ioctl and skips the wait.
  while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  serialSetupA(id, what);
}

void TermiosSerialPorts::serialShutB(int id) { closePort(id); }

// ---- simulated -------------------------------------------------------------------

namespace {

std::string callText(const char* name, std::initializer_list<int> args) {
  std::string s = name;
  for (int a : args) {
    s += ' ';
    s += std::to_string(a);
  }
  return s;
}

}  // namespace

// The simulated calls are logged as text, name first and then the arguments, so their order can be
// checked; `serialPortOpen` and the writes leave no entry.
int SimSerialPorts::serialPresent() {
  calls.push_back("serialPresent");
  return present;
}

int SimSerialPorts::serialListPorts(std::int16_t* ids, int capacity) {
  calls.push_back("serialListPorts");
  int count = 0;
  for (std::int16_t id : portIds) {
    if (count >= capacity || count >= kSerialPortsMax) break;
    ids[count++] = id;
  }
  return count;
}

bool SimSerialPorts::serialPortOpen(int id) {
  // A port can be listed and yet closed, as with a real device that failed to open.
  return std::find(portIds.begin(), portIds.end(), id) != portIds.end() &&
         std::find(closedIds.begin(), closedIds.end(), id) == closedIds.end();
}

bool SimSerialPorts::serialSetLine(int id, int baudCode, int format) {
  calls.push_back(callText("serialSetLine", {id, baudCode, format}));
  // Follows the same rule as the termios version, so unknown codes fail here too.
  return baudOfCode(baudCode) != 0;
}

void SimSerialPorts::serialSetupA(int id, int what) {
  calls.push_back(callText("serialSetupA", {id, what}));
}

void SimSerialPorts::serialSetupB(int id, int flow) {
  calls.push_back(callText("serialSetupB", {id, flow}));
}

void SimSerialPorts::serialSetupC(int id) { calls.push_back(callText("serialSetupC", {id})); }

void SimSerialPorts::serialWrite(int id, const std::uint8_t* bytes, std::size_t count) {
  // Id 0 has a slot of its own, with no shift by one; ids outside the range share `others_`, so a
  // stray write is still recorded.
  std::vector<std::uint8_t>& to =
      id >= 0 && id <= kSerialPortsMax ? sent_[static_cast<std::size_t>(id)] : others_;
  to.insert(to.end(), bytes, bytes + count);
}

void SimSerialPorts::serialPutByte(int id, std::uint8_t byte) { serialWrite(id, &byte, 1); }

void SimSerialPorts::serialShutA(int id, int what) {
  calls.push_back(callText("serialShutA", {id, what}));
}

void SimSerialPorts::serialShutB(int id) { calls.push_back(callText("serialShutB", {id})); }

const std::vector<std::uint8_t>& SimSerialPorts::sent(int id) const {
  // Must choose by the same rule as `serialWrite`, or bytes would be looked up where they were not
  // stored.
  return id >= 0 && id <= kSerialPortsMax ? sent_[static_cast<std::size_t>(id)] : others_;
}

std::unique_ptr<SerialPorts> makeSerialPorts(const std::vector<std::string>& paths) {
  return std::make_unique<TermiosSerialPorts>(paths);
}

}  // namespace dimoria::platform
