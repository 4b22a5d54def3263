/*
 * Lists the process's open descriptors from /proc/self/fd and reads or sets their close-on-exec
 * flag. The sweep works through a snapshot of that list. A descriptor opened after the listing
 * stays as it was.
 */
#include "platform/system/descriptors.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>

namespace dimoria::platform {

std::vector<int> openDescriptors() {
  std::vector<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return fds;
  // Reading the directory takes a descriptor of its own, closed again before the return, so it is
  // left out.
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  ::closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

bool isCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

bool setCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0) return false;
  return (flags & FD_CLOEXEC) != 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

void markDescriptorsCloseOnExec() {
  for (int fd : openDescriptors()) {
    if (fd > 2) setCloseOnExec(fd);
  }
}

}  // namespace dimoria::platform
