#include "platform/system/log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

namespace dimoria::platform {
namespace {

constexpr const char* kIdent = "dimoria";

enum class Sink { None, Syslog, Socket };

struct LogState {
  std::mutex mutex;
  Sink sink = Sink::None;
  int fd = -1;
  sockaddr_un address{};
};

LogState& state() {
  static LogState s;
  return s;
}

int priorityOf(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return LOG_ERR;
    case LogLevel::Warning: return LOG_WARNING;
    case LogLevel::Notice: return LOG_NOTICE;
    case LogLevel::Info: return LOG_INFO;
  }
  return LOG_INFO;
}

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return line;
}

void closeLocked(LogState& s) {
  if (s.sink == Sink::Syslog) closelog();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.sink = Sink::None;
}

}  // namespace

void openLog(const std::string& socketPath) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  closeLocked(s);
  if (socketPath.empty()) {
    openlog(kIdent, LOG_PID | LOG_NDELAY, LOG_USER);
    s.sink = Sink::Syslog;
    return;
  }
  if (socketPath.size() >= sizeof s.address.sun_path) return;  // no log rather than a wrong one
  s.fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s.fd < 0) return;
  s.address = {};
  s.address.sun_family = AF_UNIX;
  std::memcpy(s.address.sun_path, socketPath.data(), socketPath.size());
  s.sink = Sink::Socket;
}

void closeLog() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  closeLocked(s);
}

bool logOpen() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.sink != Sink::None;
}

void logMessage(LogLevel level, std::string_view text) {
  const std::string line = oneLine(text);
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  switch (s.sink) {
    case Sink::None: return;
    case Sink::Syslog: syslog(priorityOf(level), "%s", line.c_str()); return;
    case Sink::Socket: {
      // The datagram syslog(3) would send, without the time stamp (the
      // receiver adds its own).
      // Built step by step: GCC 12 at -O3 warns falsely (-Wrestrict) on the
      // one expression.
      std::string datagram = "<";
      datagram += std::to_string(LOG_USER | priorityOf(level));
      datagram += '>';
      datagram += kIdent;
      datagram += '[';
      datagram += std::to_string(::getpid());
      datagram += "]: ";
      datagram += line;
      // A log that cannot take the message loses it; the console goes on.
      (void)::sendto(s.fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&s.address), sizeof s.address);
      return;
    }
  }
}

}  // namespace dimoria::platform
