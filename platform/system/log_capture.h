// A stand-in for /dev/log in tests: a Unix datagram socket bound in a
// temporary directory of its own that collects the messages sent to it.
#pragma once

#include <string>
#include <vector>

namespace dimoria::platform {

class LogCapture {
 public:
  LogCapture();  // binds the socket; path() is empty when that failed
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& path() const { return path_; }
  // The datagrams that arrived until now, waiting up to `waitMs` for the
  // first when none is queued.
  std::vector<std::string> take(int waitMs = 0);
  // Takes datagrams until one contains `text` or `waitMs` has passed; all
  // taken so far stay in `seen`.
  bool waitFor(const std::string& text, int waitMs, std::vector<std::string>* seen = nullptr);

 private:
  std::string directory_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace dimoria::platform
