#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/system/path_text.h"

namespace dimoria::platform {
namespace {

// The "<pid>_<n>" that ends a temporary file name from `at`: the pid, or 0
// when the rest of the name is not of that form.
long tempFileOwnerOf(const std::string& name, std::size_t at) {
  const auto underscore = name.find('_', at);
  if (underscore == std::string::npos || underscore == at || underscore + 1 >= name.size()) {
    return 0;
  }
  long pid = 0;
  for (std::size_t i = at; i < underscore; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 100'000'000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (std::size_t i = underscore + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
  }
  return pid;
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
    const ssize_t n =
        positioned ? ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done))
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

// Opens a file for reading so that it cannot block: without O_NONBLOCK a
// FIFO waits in open() for a writer for ever, and a device may wait in
// read(). A FIFO, a device or a socket (after links) is refused with
// EINVAL; a directory opens and fails its reads, as it always did.
int openForReadingWithoutBlocking(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    error = EINVAL;
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

void Files::recordFailure(int error, FileAccess access, const std::string& path) {
  diskFull_ = error == ENOSPC || error == EDQUOT;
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
  Descriptor fd(openForReadingWithoutBlocking(path));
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

CheckedFile Files::readCheckedFile(const std::string& path, std::uint64_t expectedSize) {
  CheckedFile result;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT) {
      result.check = FileCheck::Missing;
    } else {
      recordFailure(error, FileAccess::Read, path);
      result.check = FileCheck::Unreadable;
    }
    return result;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    recordFailure(errno, FileAccess::Read, path);
    result.check = FileCheck::Unreadable;
    return result;
  }
  result.size = static_cast<std::uint64_t>(st.st_size);
  result.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  if (!S_ISREG(st.st_mode)) {
    result.check = FileCheck::NotRegular;
    result.size = 0;
    return result;
  }
  if (result.size != expectedSize) {
    result.check = FileCheck::WrongSize;
    return result;
  }
  result.bytes.resize(static_cast<std::size_t>(expectedSize));
  std::size_t done = 0;
  while (done < result.bytes.size()) {
    const ssize_t n = ::pread(fd.get(), result.bytes.data() + done, result.bytes.size() - done,
                              static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      recordFailure(errno, FileAccess::Read, path);
      result.check = FileCheck::Unreadable;
      result.bytes.clear();
      return result;
    }
    // Shorter than it said: it changed while it was read.
    if (n == 0) {
      result.check = FileCheck::WrongSize;
      result.size = done;
      result.bytes.clear();
      return result;
    }
    done += static_cast<std::size_t>(n);
  }
  result.check = FileCheck::Ok;
  return result;
}

std::string Files::tempNameFor(const std::string& target) {
  // Built step by step: GCC 12 at -O3 warns falsely on one long chain of +.
  std::string name = ".";
  name += baseOf(target);
  name += ".tmp";
  name += std::to_string(::getpid());
  name += '_';
  name += std::to_string(tempCounter_++);
  return join(parentOf(target), name);
}

namespace {

// The file a path finally names: symbolic links followed, also one that
// points at a file not there yet. 0 or the errno (ELOOP for a cycle).
int resolveTarget(const std::string& path, std::string& target) {
  target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    target = !to.empty() && to[0] == '/' ? to : join(parentOf(target), to);
  }
  return ELOOP;
}

}  // namespace

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() {
  for (const Staged& staged : staged_) {
    if (!staged.temp.empty()) ::unlink(staged.temp.c_str());
  }
  staged_.clear();
}

bool FileReplacement::add(const std::string& path, const void* data, std::size_t size,
                          const FileTime* modified) {
  auto refuse = [&](int error) {
    files_.recordFailure(error, FileAccess::Write, path);
    failed_ = true;
    return false;
  };
  if (failed_) return false;
  if (staged_.empty()) journalDirectory_ = parentOf(path);
  Staged staged;
  if (const int error = resolveTarget(path, staged.target)) return refuse(error);

  // An existing file is written only when a write in place would be
  // allowed: read-only, another owner's or on a read-only mount, refused.
  struct stat old {};
  const bool existing = ::stat(staged.target.c_str(), &old) == 0;
  if (existing) {
    if (!S_ISREG(old.st_mode)) return refuse(EISDIR);
    Descriptor probe(::open(staged.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (probe.get() < 0) return refuse(errno);
  }

  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    staged.temp = files_.tempNameFor(staged.target);
    fd = ::open(staged.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return refuse(errno);
  Descriptor file(fd);
  auto fail = [&](int error) {
    if (file.get() >= 0) file.close();
    ::unlink(staged.temp.c_str());
    return refuse(error);
  };
  bool ownerKept = true;
  if (existing) {
    if (::fchmod(file.get(), old.st_mode & 07777) != 0) return fail(errno);
    struct stat mine {};
    if (::fstat(file.get(), &mine) != 0) return fail(errno);
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        ::fchown(file.get(), old.st_uid, old.st_gid) != 0) {
      ownerKept = false;
    }
  }
  if (!ownerKept) {
    // Another owner's file that we may write but not give back to its owner:
    // it is rewritten in place at the commit, as a record save would write it.
    file.close();
    ::unlink(staged.temp.c_str());
    staged.temp.clear();
    const auto* bytes = static_cast<const unsigned char*>(data);
    staged.bytes.assign(bytes, bytes + size);
    staged_.push_back(std::move(staged));
    return true;
  }
  if (const int error = writeAll(file.get(), data, size, 0, false)) return fail(error);
  if (modified) {
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(modified->seconds), static_cast<long>(modified->nanoseconds)}};
    ::futimens(file.get(), times);
  }
  if (::fsync(file.get()) != 0) return fail(errno);
  if (const int error = file.close()) return fail(error);
  if (files_.failAfterTempWriteError_ != 0) return fail(files_.failAfterTempWriteError_);
  staged_.push_back(std::move(staged));
  return true;
}

bool FileReplacement::rewriteInPlace(const Staged& staged) {
  Descriptor fd(::open(staged.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  int error = fd.get() < 0 ? errno : 0;
  if (!error) error = writeAll(fd.get(), staged.bytes.data(), staged.bytes.size(), 0, true);
  if (!error && ::ftruncate(fd.get(), static_cast<off_t>(staged.bytes.size())) != 0) error = errno;
  if (!error && ::fsync(fd.get()) != 0) error = errno;
  if (!error && fd.get() >= 0) error = fd.close();
  if (error) files_.recordFailure(error, FileAccess::Write, staged.target);
  return error == 0;
}

namespace {

constexpr const char* kJournalEnd = "end";

// Whether `temp` is a temporary name this service gives `target`.
bool isTempOf(const std::string& temp, const std::string& target) {
  if (parentOf(temp) != parentOf(target)) return false;
  // Built step by step: GCC 12 at -O3 warns falsely on one chain of +.
  std::string prefix = ".";
  prefix += baseOf(target);
  prefix += ".tmp";
  const std::string name = baseOf(temp);
  return name.compare(0, prefix.size(), prefix) == 0 && tempFileOwnerOf(name, prefix.size()) > 0;
}

void flushDirectory(const std::string& directory) {
  Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

int FileReplacement::writeJournal(const std::string& journal) {
  std::string text;
  for (const Staged& staged : staged_) {
    if (staged.temp.empty()) continue;
    text += staged.temp + "\n" + staged.target + "\n";
  }
  text += kJournalEnd;
  text += "\n";
  Descriptor fd(::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return errno;
  int error = writeAll(fd.get(), text.data(), text.size(), 0, false);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0) error = fd.close();
  if (error != 0) {
    if (fd.get() >= 0) fd.close();
    ::unlink(journal.c_str());
    return error;
  }
  flushDirectory(parentOf(journal));
  return 0;
}

bool FileReplacement::commit() {
  if (failed_) {
    discard();
    return false;
  }
  // With more than one file, the list of renames goes to a journal first:
  // a kill inside the renames is finished at the next start, so the show
  // is never half old, half new.
  std::string journal;
  int renames = 0;
  for (const Staged& staged : staged_) renames += staged.temp.empty() ? 0 : 1;
  if (renames > 1) {
    journal = join(journalDirectory_, kReplacementJournal);
    // Without its journal a kill inside the renames would mix old and new:
    // nothing is renamed then.
    if (const int error = writeJournal(journal)) {
      files_.recordFailure(error, FileAccess::Write, journal);
      discard();
      return false;
    }
  }
  bool ok = true;
  std::vector<std::string> directories;
  int renamed = 0;
  for (Staged& staged : staged_) {
    if (!journal.empty() && renamed == files_.stopAfterRenames_) {
      files_.stopAfterRenames_ = -1;
      staged_.clear();  // as killed: the rest stays for the next start
      return false;
    }
    if (staged.temp.empty()) {
      ok = rewriteInPlace(staged) && ok;
      continue;
    }
    if (::rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
      files_.recordFailure(errno, FileAccess::Write, staged.target);
      ::unlink(staged.temp.c_str());
      ok = false;
    } else {
      ++renamed;
      const std::string directory = parentOf(staged.target);
      if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
        directories.push_back(directory);
      }
    }
    staged.temp.clear();
  }
  staged_.clear();
  // The new names are in place; flushing the directories makes the renames
  // durable. Some file systems cannot flush a directory: that is no failure.
  for (const std::string& directory : directories) flushDirectory(directory);
  if (!journal.empty()) ::unlink(journal.c_str());
  return ok;
}

int Files::finishInterruptedReplacement(const std::string& directory) {
  const std::string journal = join(directory, kReplacementJournal);
  std::vector<unsigned char> bytes(64 * 1024);
  const ReadResult read = readFile(journal, bytes.data(), bytes.size());
  if (!read.opened) return 0;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < read.length; ++i) {
    if (bytes[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(bytes[i]);
    }
  }
  int renamed = 0;
  // A journal without its end was cut short before any rename: the old
  // files stand and its temporary files are stale.
  if (!lines.empty() && lines.back() == kJournalEnd && lines.size() % 2 == 1) {
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
      const std::string& temp = lines[i];
      const std::string& target = lines[i + 1];
      struct stat st {};
      if (!isTempOf(temp, target) || ::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        continue;
      }
      if (::rename(temp.c_str(), target.c_str()) == 0) {
        ++renamed;
        flushDirectory(parentOf(target));
      }
    }
  }
  ::unlink(journal.c_str());
  flushDirectory(directory);
  return renamed;
}

bool Files::writeFileAtomic(const std::string& path, const void* data, std::size_t size) {
  FileReplacement replacement(*this);
  return replacement.add(path, data, size) && replacement.commit();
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

namespace {

// The process of a temporary file name ".<name>.tmp<pid>_<n>", 0 for any
// other name.
long tempFileOwner(const char* entry) {
  const std::string name(entry);
  if (name.size() < 8 || name[0] != '.') return 0;
  const auto at = name.rfind(".tmp");
  if (at == std::string::npos || at == 0) return 0;
  return tempFileOwnerOf(name, at + 4);
}

}  // namespace

int Files::removeStaleTempFiles(const std::string& directory) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = tempFileOwner(entry->d_name);
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    // Only a process that is gone: a running one (or one we may not ask
    // about) may still be writing its file.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    stale.push_back(join(directory, entry->d_name));
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : stale) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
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
