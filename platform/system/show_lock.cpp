#include "platform/system/show_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dimoria::platform {
namespace {

// The process named in the lock file, 0 when it names none.
long holderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 ? pid : 0;
}

}  // namespace

std::unique_ptr<ShowLock> ShowLock::take(const std::string& directory, std::string& error) {
  const std::string path = directory + "/" + kShowLockName;
  // Opening an existing lock file changes nothing in it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": cannot be opened (" + std::strerror(errno) + ")";
    return nullptr;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int lockError = errno;
    const long holder = holderOf(fd);
    ::close(fd);
    if (lockError != EWOULDBLOCK) {
      error = path + ": cannot be locked (" + std::strerror(lockError) + ")";
      return nullptr;
    }
    error = "the show directory " + directory + " is in use by another console" +
            (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
            "; only one console may run on a show";
    return nullptr;
  }
  // Ours now: the file names this process.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the name; a second console then cannot say who.
  }
  return std::unique_ptr<ShowLock>(new ShowLock(fd));
}

ShowLock::~ShowLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace dimoria::platform
