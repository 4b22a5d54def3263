// One console per show directory: an exclusive flock on a lock file in it,
// held while the console runs. The lock file names the process that holds
// it, so a second console can say who has the show.
#pragma once

#include <memory>
#include <string>

namespace dimoria::platform {

inline constexpr const char* kShowLockName = ".dimoria.lock";

class ShowLock {
 public:
  // Takes the lock without waiting. Null with `error` set when another
  // process holds it (the file is then left exactly as it was) or the lock
  // file cannot be opened.
  static std::unique_ptr<ShowLock> take(const std::string& directory, std::string& error);
  ~ShowLock();
  ShowLock(const ShowLock&) = delete;
  ShowLock& operator=(const ShowLock&) = delete;

 private:
  explicit ShowLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace dimoria::platform
