// The file service's operations for data sets: free space, directory
// listings, single-level directory changes, renames and whole-file copies.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/system/files.h"

#include "platform/system/path_text.h"

namespace dimoria::platform {
namespace {

std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// A full disk is no critical error: the copy reports it as its own result.
bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// The file a write to `path` changes: the target of a symbolic link.
std::string writeTarget(const std::string& path) {
  // The commit renames a temporary file over this path, and rename() would replace a link itself,
  // not the file it points to.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

std::optional<std::uint64_t> Files::freeSpace(const std::string& path) {
  if (freeSpaceForTest_) return freeSpaceForTest_;
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000 blocks
  // of 4096 give 4096000 bytes.
  return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

std::optional<std::vector<DirectoryEntry>> Files::listDirectory(const std::string& directory) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) {
    const int error = errno;
    // ENOENT from opendir() means the directory itself is not there, so it counts as a missing
    // directory and gives code 2, not -1.
    errors_.record(criticalCodeFor(error, FileAccess::Read, error == ENOENT));
    return std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry e;
    e.name = name;
    struct stat st {};
    // stat() follows links, so a link to a directory is listed as a directory. An entry that
    // cannot be examined, such as a dangling link, stays in the list with both flags at their
    // defaults.
    if (::stat(join(directory, name).c_str(), &st) == 0) {
      e.directory = S_ISDIR(st.st_mode);
      e.regular = S_ISREG(st.st_mode);
    }
    entries.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<CivilTime> Files::modificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::tm tm{};
  const std::time_t seconds = st.st_mtim.tv_sec;
  if (::localtime_r(&seconds, &tm) == nullptr) return std::nullopt;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024, in local time.
  return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool Files::makeDirectory(const std::string& path) {
  // One level only: a missing parent is a failure, and so is a directory that already exists.
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  recordFailure(errno, FileAccess::Write, path);
  return false;
}

bool Files::removeDirectory(const std::string& path) {
  if (::rmdir(path.c_str()) == 0) return true;
  recordFailure(errno, FileAccess::Write, path);
  return false;
}

bool Files::removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  recordFailure(errno, FileAccess::Write, path);
  return false;
}

bool Files::renameFile(const std::string& from, const std::string& to) {
  // An existing file at `to` is replaced without notice. A failure is recorded against `to`, so it
  // is that path's directory that is checked for being missing.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  recordFailure(errno, FileAccess::Write, to);
  return false;
}

// link() fails when the new name exists, so nothing is overwritten. No critical error is recorded
// here; the result is all the caller gets.
bool Files::linkFile(const std::string& existing, const std::string& newName) {
  return ::link(existing.c_str(), newName.c_str()) == 0;
}

CopyResult Files::copyFile(const std::string& source, const std::string& destination,
                           const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  FileReplacement replacement(*this);
  const CopyResult result = replacement.addCopy(source, destination, progress);
  if (result != CopyResult::Copied) return result;
  if (replacement.commit()) return CopyResult::Copied;
  if (!diskFull_) return CopyResult::WriteFailed;
  // The failed commit has already recorded a code for the full disk, 12 for ENOSPC. It is taken
  // back because the result alone reports that case.
  errors_.clear();
  return CopyResult::DiskFull;
}

// Streams the source into a temporary file and stages it; the destination stays untouched until
// commit() renames the copy over it. Several copies may be staged before one commit.
CopyResult FileReplacement::addCopy(
    const std::string& source, const std::string& destination,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  if (failed_) return CopyResult::WriteFailed;
  // One refusal spoils the whole replacement: later calls return WriteFailed, and commit()
  // discards what was staged before, so a set of files is not replaced in part.
  auto refuse = [&](CopyResult result) {
    failed_ = true;
    return result;
  };
  // Without blocking: a FIFO or a device in place of the source would wait
  // for ever in open() or read(). Only a regular file is copied.
  const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) {
    files_.recordFailure(errno, FileAccess::Read, source);
    return refuse(CopyResult::SourceNotOpened);
  }
  struct stat sourceStat {};
  if (::fstat(in, &sourceStat) != 0) {
    files_.recordFailure(errno, FileAccess::Read, source);
    ::close(in);
    return refuse(CopyResult::ReadFailed);
  }
  // O_NONBLOCK lets the open of a FIFO succeed, so the type is checked here, on the open
  // descriptor. This refusal records no critical error.
  if (!S_ISREG(sourceStat.st_mode)) {
    ::close(in);
    return refuse(CopyResult::SourceNotOpened);
  }
  // Used only to report progress. The loop below copies to the end of the file, so a source that
  // grows meanwhile can take `done` past this length.
  const auto length = static_cast<std::uint64_t>(sourceStat.st_size);

  // The new copy is written beside the file it replaces and keeps that
  // file's mode. A destination that may not be written is refused as a
  // write in place would be.
  if (staged_.empty()) journalDirectory_ = parentOf(destination);
  Staged staged;
  staged.target = writeTarget(destination);
  struct stat targetStat {};
  const bool replacing = ::stat(staged.target.c_str(), &targetStat) == 0;
  // rename() asks for write permission on the directory, not on the file, so without this check a
  // read-only destination would be replaced.
  if (replacing && ::access(staged.target.c_str(), W_OK) != 0) {
    files_.recordFailure(errno, FileAccess::Write, staged.target);
    ::close(in);
    return refuse(CopyResult::NotCreated);
  }
  int out = -1;
  // O_EXCL refuses a name already taken, and each new attempt draws the next counter value, say
  // .DST.tmp1234_7 and then .DST.tmp1234_8. Any other error ends the attempts at once, with errno
  // still set for the report below.
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    staged.temp = files_.tempNameFor(staged.target);
    out = ::open(staged.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    files_.recordFailure(errno, FileAccess::Write, staged.target);
    ::close(in);
    return refuse(CopyResult::NotCreated);
  }
  // The umask has cut the mode given to open(), but fchmod() ignores it. The mask drops the file
  // type bits.
  if (replacing) ::fchmod(out, targetStat.st_mode & 07777);

  CopyResult result = CopyResult::Copied;
  // A full disk is no critical error: the copy reports it as its own result.
  auto writeFailed = [&](int error) {
    if (isDiskFull(error)) {
      files_.diskFull_ = true;
      return CopyResult::DiskFull;
    }
    files_.recordFailure(error, FileAccess::Write, staged.target);
    return CopyResult::WriteFailed;
  };
  unsigned char buffer[8192];
  std::uint64_t done = 0;
  while (result == CopyResult::Copied) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      files_.recordFailure(errno, FileAccess::Read, source);
      result = CopyResult::ReadFailed;
      break;
    }
    if (n == 0) break;
    auto count = static_cast<std::size_t>(n);
    int injected = 0;
    // The test hook lets exactly copyWriteErrorAfter_ bytes through. With a limit of 10000, the
    // second block of 8192 is cut to 1808 bytes before the error strikes; with a limit of 8192,
    // the second block writes nothing.
    if (files_.copyWriteError_ != 0 && done + count > files_.copyWriteErrorAfter_) {
      injected = files_.copyWriteError_;
      count = static_cast<std::size_t>(
          files_.copyWriteErrorAfter_ > done ? files_.copyWriteErrorAfter_ - done : 0);
    }
    std::size_t written = 0;
    while (written < count) {
      const ssize_t w = ::write(out, buffer + written, count - written);
      if (w < 0) {
        if (errno == EINTR) continue;
        result = writeFailed(errno);
        break;
      }
      // A write that takes no bytes would repeat for ever, so it is treated as a full disk.
      if (w == 0) {
        result = writeFailed(ENOSPC);
        break;
      }
      written += static_cast<std::size_t>(w);
    }
    if (result == CopyResult::Copied && injected != 0) result = writeFailed(injected);
    if (result != CopyResult::Copied) break;
    done += written;
    if (progress) progress(done, length);
  }

  // The stamp comes after the last write, which would move the modification time again. The flush
  // must come before the rename in commit(), or a power cut could leave the new name on unfinished
  // data.
  if (result == CopyResult::Copied) {
    // The copy keeps the source's time stamp, as the files of a data set
    // keep the time they were saved.
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) result = writeFailed(errno);
  }
  // Some file systems report a failed write only at close(). An earlier failure keeps its own
  // result.
  if (::close(out) != 0 && result == CopyResult::Copied) result = writeFailed(errno);
  ::close(in);
  // The temporary file is not in staged_ yet, so discard() would not find it and it is removed
  // here.
  if (result != CopyResult::Copied) {
    ::unlink(staged.temp.c_str());
    return refuse(result);
  }
  // From here the replacement owns the temporary file: commit() renames it, or discard() removes
  // it.
  staged_.push_back(std::move(staged));
  return CopyResult::Copied;
}

}  // namespace dimoria::platform
