#include "platform/system/log_capture.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace dimoria::platform {

LogCapture::LogCapture() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dimoria-log-XXXXXX";
  if (!::mkdtemp(pattern.data())) return;
  directory_ = pattern;
  const std::string path = directory_ + "/log";
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return;
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
  path_ = path;
}

LogCapture::~LogCapture() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
  if (!directory_.empty()) ::rmdir(directory_.c_str());
}

std::vector<std::string> LogCapture::take(int waitMs) {
  std::vector<std::string> out;
  if (fd_ < 0) return out;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, out.empty() ? waitMs : 0) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) break;
    out.emplace_back(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

bool LogCapture::waitFor(const std::string& text, int waitMs, std::vector<std::string>* seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    const std::vector<std::string> got = take(wait);
    bool found = false;
    for (const std::string& line : got) {
      if (line.find(text) != std::string::npos) found = true;
      if (seen) seen->push_back(line);
    }
    if (found) return true;
    if (wait == 0) return false;
  }
}

}  // namespace dimoria::platform
