#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace dimoria::platform {
namespace {

std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool sameIgnoringCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and gives the errno of a failed close, 0 when it closed.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes all bytes; 0 or the errno of the failure.
int writeAll(int fd, const void* data, std::size_t size, off_t offset, bool positioned) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = positioned
                          ? ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done))
                          : ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

void Files::recordFailure(int error, FileAccess access, const std::string& path) {
  struct stat st {};
  const bool directoryMissing = ::stat(parentOf(path).c_str(), &st) != 0 && errno == ENOENT;
  errors_.record(criticalCodeFor(error, access, directoryMissing));
}

std::optional<std::string> Files::find(const std::string& directory, const std::string& name) {
  const std::string exact = join(directory, name);
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0) return exact;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) {
    const int error = errno;
    errors_.record(criticalCodeFor(error, FileAccess::Read, error == ENOENT));
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    if (!sameIgnoringCase(entry->d_name, name)) continue;
    if (!best || std::strcmp(entry->d_name, best->c_str()) < 0) best = entry->d_name;
  }
  ::closedir(dir);
  if (!best) return std::nullopt;
  return join(directory, *best);
}

std::string Files::pathFor(const std::string& directory, const std::string& name) {
  if (auto found = find(directory, name)) return *found;
  return join(directory, name);
}

bool Files::exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::uint64_t> Files::sizeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

ReadResult Files::readFile(const std::string& path, void* destination, std::size_t capacity) {
  return readAt(path, 0, destination, capacity);
}

ReadResult Files::readAt(const std::string& path, std::uint64_t offset, void* destination,
                         std::size_t size) {
  ReadResult result;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    recordFailure(errno, FileAccess::Read, path);
    return result;
  }
  result.opened = true;
  auto* bytes = static_cast<unsigned char*>(destination);
  while (result.length < size) {
    const ssize_t n = ::pread(fd.get(), bytes + result.length, size - result.length,
                              static_cast<off_t>(offset + result.length));
    if (n < 0) {
      if (errno == EINTR) continue;
      recordFailure(errno, FileAccess::Read, path);
      result.complete = false;
      break;
    }
    if (n == 0) break;
    result.length += static_cast<std::size_t>(n);
  }
  return result;
}

bool Files::writeFileAtomic(const std::string& path, const void* data, std::size_t size) {
  const std::string directory = parentOf(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Built step by step: GCC 12 at -O3 warns falsely on one long chain of +.
    std::string name = ".";
    name += baseOf(path);
    name += ".tmp";
    name += std::to_string(::getpid());
    name += '_';
    name += std::to_string(tempCounter_++);
    temp = join(directory, name);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    recordFailure(errno, FileAccess::Write, path);
    return false;
  }
  Descriptor file(fd);
  auto fail = [&](int error) {
    if (file.get() >= 0) file.close();
    ::unlink(temp.c_str());
    recordFailure(error, FileAccess::Write, path);
    return false;
  };
  if (const int error = writeAll(file.get(), data, size, 0, false)) return fail(error);
  if (::fsync(file.get()) != 0) return fail(errno);
  if (const int error = file.close()) return fail(error);
  if (failAfterTempWrite_) return fail(EIO);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  // The new name is in place; flushing the directory makes the rename
  // durable. Some file systems cannot flush a directory: that is no failure.
  Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

bool Files::writeAt(const std::string& path, std::uint64_t offset, const void* data,
                    std::size_t size) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    recordFailure(errno, FileAccess::Write, path);
    return false;
  }
  if (const int error = writeAll(fd.get(), data, size, static_cast<off_t>(offset), true)) {
    recordFailure(error, FileAccess::Write, path);
    return false;
  }
  if (const int error = fd.close()) {
    recordFailure(error, FileAccess::Write, path);
    return false;
  }
  return true;
}

bool Files::setModificationTime(const std::string& path, const CivilTime& time) {
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second - time.second % 2;
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return false;
  struct timespec times[2];
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    recordFailure(errno, FileAccess::Write, path);
    return false;
  }
  return true;
}

bool Files::createDirectory(const std::string& path) {
  if (path.empty()) return false;
  // Each missing parent in turn, from the top.
  std::size_t position = 0;
  while (true) {
    position = path.find('/', position + 1);
    const std::string part = path.substr(0, position);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      recordFailure(errno, FileAccess::Write, part);
      return false;
    }
    if (position == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    errors_.record(CriticalGeneralFailure);
    return false;
  }
  return true;
}

}  // namespace dimoria::platform
