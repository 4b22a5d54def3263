// The file service of the data layer: finding a file whatever its letter
// case, bounded reads, atomic whole-file writes, in-place record writes,
// file time stamps and directory creation. Every failure records the
// matching critical-error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/critical_error.h"

namespace dimoria::platform {

struct ReadResult {
  bool opened = false;     // false: the file could not be opened
  bool complete = true;    // false: a read error stopped the read early
  std::size_t length = 0;  // bytes placed in the destination
};

struct DirectoryEntry {
  std::string name;
  bool directory = false;  // a directory (a link to one counts)
  bool regular = false;    // a plain file (a link to one counts)
};

// The result of a whole-file copy, numbered as the disk menus show them.
enum class CopyResult : int {
  Copied = 0,
  SourceNotOpened = 1,  // or a critical error met during the copy
  NotCreated = 2,
  ReadFailed = 3,
  WriteFailed = 4,
  DiskFull = 5,
};

class Files {
 public:
  // The path of `name` in `directory`: the exact name when it exists, else
  // the first (in byte order) entry that matches it ignoring ASCII case,
  // else nullopt.
  std::optional<std::string> find(const std::string& directory, const std::string& name);
  // The existing file as find() gives it, or directory/name for a new one.
  std::string pathFor(const std::string& directory, const std::string& name);

  bool exists(const std::string& path);
  // The file's size, nullopt when it cannot be examined.
  std::optional<std::uint64_t> sizeOf(const std::string& path);

  // Reads from the start of the file up to `capacity` bytes; a shorter file
  // reads as far as it goes, a longer one only up to `capacity`.
  ReadResult readFile(const std::string& path, void* destination, std::size_t capacity);
  // Reads up to `size` bytes at `offset`.
  ReadResult readAt(const std::string& path, std::uint64_t offset, void* destination,
                    std::size_t size);

  // Replaces the whole file: a temporary file in the same directory is
  // written and flushed, then renamed over the old one, then the directory
  // is flushed. On any failure the old file stays as it was and the
  // temporary file is removed.
  bool writeFileAtomic(const std::string& path, const void* data, std::size_t size);
  // Writes bytes at an offset of an existing file, in place. A missing file
  // is not created.
  bool writeAt(const std::string& path, std::uint64_t offset, const void* data,
               std::size_t size);

  // Sets the modification time to the local civil time, to the even second
  // below (the resolution of a DOS file stamp).
  bool setModificationTime(const std::string& path, const CivilTime& time);
  // Creates the directory and its missing parents.
  bool createDirectory(const std::string& path);

  // --- data sets: places, listings and whole-file copies (file_ops.cpp) --
  // Free bytes for an unprivileged user on the file system of `path`
  // (statvfs); nullopt when the query fails.
  std::optional<std::uint64_t> freeSpace(const std::string& path);
  // The names of the entries of `directory` without "." and "..", in byte
  // order; nullopt when it cannot be read (the code is recorded).
  std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& directory);
  // The file's modification time as local civil time.
  std::optional<CivilTime> modificationTime(const std::string& path);
  // One directory level (mkdir), one empty directory (rmdir), one file.
  bool makeDirectory(const std::string& path);
  bool removeDirectory(const std::string& path);
  bool removeFile(const std::string& path);
  bool renameFile(const std::string& from, const std::string& to);
  // A second name for an existing file (a hard link); false where the file
  // system has none.
  bool linkFile(const std::string& existing, const std::string& newName);
  // Copies a whole file. The copy is written beside the destination's name
  // and renamed over it only when it is complete and flushed, so a failure
  // or a kill leaves the old destination (or none) as it was. `progress`
  // gets the bytes copied so far and the source's length after every block.
  CopyResult copyFile(const std::string& source, const std::string& destination,
                      const std::function<void(std::uint64_t done, std::uint64_t length)>& progress =
                          nullptr);

  // Test hooks: the free space freeSpace() reports instead of the real
  // one; and an errno that copyFile's writes fail with once `afterBytes`
  // bytes of a copy were written (0 = no failure).
  void setFreeSpaceForTest(std::optional<std::uint64_t> bytes) { freeSpaceForTest_ = bytes; }
  void setCopyWriteErrorForTest(int error, std::uint64_t afterBytes = 0) {
    copyWriteError_ = error;
    copyWriteErrorAfter_ = afterBytes;
  }

  CriticalErrors& criticalErrors() { return errors_; }
  std::int16_t criticalErrorCode() const { return errors_.criticalErrorCode(); }

  // Test hook: the next atomic writes fail after the temporary file has
  // been written and flushed, as a crash before the rename would.
  void setFailAfterTempWrite(bool fail) { failAfterTempWrite_ = fail; }

 private:
  void recordFailure(int error, FileAccess access, const std::string& path);

  CriticalErrors errors_;
  bool failAfterTempWrite_ = false;
  unsigned tempCounter_ = 0;
  std::optional<std::uint64_t> freeSpaceForTest_;
  int copyWriteError_ = 0;
  std::uint64_t copyWriteErrorAfter_ = 0;
};

}  // namespace dimoria::platform
