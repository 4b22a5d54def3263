// The file service of the data layer: finding a file whatever its letter
// case, bounded reads, atomic whole-file writes, in-place record writes,
// file time stamps and directory creation. Every failure records the
// matching critical-error code.
#pragma once

#include <cerrno>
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

// The journal of a replacement of several files while it renames them.
inline constexpr const char* kReplacementJournal = ".dimoria.replace";
struct DirectoryEntry {
  std::string name;
  bool directory = false;  // a directory (a link to one counts)
  bool regular = false;    // a plain file (a link to one counts)
};

// A file's modification time, to the nanosecond.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

// What reading a file someone else wrote found.
enum class FileCheck {
  Ok,
  Missing,     // no such file
  NotRegular,  // a FIFO, a device, a directory ... (after links)
  WrongSize,   // a regular file of another size than its record size
  Unreadable,  // it could not be opened or read (the code is recorded)
};
struct CheckedFile {
  FileCheck check = FileCheck::Missing;
  std::uint64_t size = 0;  // the size found
  FileTime modified;
  std::vector<unsigned char> bytes;  // the whole file when Ok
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
  // reads as far as it goes, a longer one only up to `capacity`. It is
  // opened without blocking, and a FIFO, a device or a socket in its place
  // is not opened (the general failure recorded), so none can hang the
  // console.
  ReadResult readFile(const std::string& path, void* destination, std::size_t capacity);
  // Reads up to `size` bytes at `offset`.
  ReadResult readAt(const std::string& path, std::uint64_t offset, void* destination,
                    std::size_t size);

  // Replaces the whole file: a temporary file in the same directory is
  // written and flushed, then renamed over the old one, then the directory
  // is flushed. On any failure the old file stays as it was and the
  // temporary file is removed. An existing file must be writable as a
  // write in place would need it (else write-protected); the new file
  // keeps its mode and owner, and a symbolic link is written through to
  // its target.
  bool writeFileAtomic(const std::string& path, const void* data, std::size_t size);
  // Reads a whole file that must be a regular file (after links) of exactly
  // `expectedSize` bytes, opened so that nothing else can block; what was
  // found, and the bytes when it is right.
  CheckedFile readCheckedFile(const std::string& path, std::uint64_t expectedSize);

  // Writes bytes at an offset of an existing file, in place. A missing file
  // is not created.
  bool writeAt(const std::string& path, std::uint64_t offset, const void* data, std::size_t size);

  // Sets the modification time to the local civil time, to the even second
  // below (the resolution of a DOS file stamp).
  bool setModificationTime(const std::string& path, const CivilTime& time);
  // Creates the directory and its missing parents.
  bool createDirectory(const std::string& path);

  // Removes the temporary files of whole-file writes (".<name>.tmp<pid>_<n>")
  // that processes no longer running left in `directory`; the files of
  // running processes and every other name are left alone. The number
  // removed.
  int removeStaleTempFiles(const std::string& directory);
  // Finishes the renames of a replacement of several files that a kill
  // interrupted (its journal in `directory` lists them, every new file
  // already written and flushed); the number of files renamed. Run before
  // removeStaleTempFiles.
  int finishInterruptedReplacement(const std::string& directory);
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
  // or a kill leaves the old destination (or none) as it was; it keeps the
  // source's modification time. Only a regular source is copied (opened
  // without blocking). `progress` gets the bytes copied so far and the
  // source's length after every block.
  CopyResult copyFile(
      const std::string& source, const std::string& destination,
      const std::function<void(std::uint64_t done, std::uint64_t length)>& progress = nullptr);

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
  // Whether the last failure recorded was a full disk (or quota): its
  // critical-error code is the general failure, its text "the disk is full".
  bool lastFailureWasDiskFull() const { return diskFull_; }
  // Forgets the last failure: the code and the disk-full mark.
  void clearFailure() {
    errors_.clear();
    diskFull_ = false;
  }

  // Test hook: the next atomic writes fail after the temporary file has
  // been written and flushed, as a crash before the rename would.
  void setFailAfterTempWrite(bool fail) { failAfterTempWriteError_ = fail ? EIO : 0; }
  // The same with the errno the write fails with (0 = no failure).
  void setFailAfterTempWriteError(int error) { failAfterTempWriteError_ = error; }
  // Test hook: the next commit of several files stops after `renames`
  // renames, as a kill there would leave it (-1: no stop).
  void setStopAfterRenames(int renames) { stopAfterRenames_ = renames; }

 private:
  friend class FileReplacement;
  void recordFailure(int error, FileAccess access, const std::string& path);
  std::string tempNameFor(const std::string& target);

  CriticalErrors errors_;
  bool diskFull_ = false;
  int failAfterTempWriteError_ = 0;
  int stopAfterRenames_ = -1;
  unsigned tempCounter_ = 0;
  std::optional<std::uint64_t> freeSpaceForTest_;
  int copyWriteError_ = 0;
  std::uint64_t copyWriteErrorAfter_ = 0;
};

// Whole files replaced together: each new file is written and flushed
// beside its name by add(); commit() renames them all over their names only
// when every one was written. Until the commit no old file changes; a
// replacement destroyed without a commit removes what it wrote.
class FileReplacement {
 public:
  explicit FileReplacement(Files& files) : files_(files) {}
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False (with the critical-error code recorded) when the file may not be
  // written or its new contents cannot be written beside it. With
  // `modified` the new file gets that modification time.
  bool add(const std::string& path, const void* data, std::size_t size,
           const FileTime* modified = nullptr);
  // Copies a whole regular file beside `destination`, keeping the source's
  // modification time, as Files::copyFile does but renamed only at the
  // commit. A full disk is the copy's own result, no critical error.
  CopyResult addCopy(
      const std::string& source, const std::string& destination,
      const std::function<void(std::uint64_t done, std::uint64_t length)>& progress = nullptr);
  // Renames every file added, then flushes their directories. False when
  // an add failed (nothing is renamed then), the journal of several renames
  // could not be written (nothing is renamed either) or a rename failed.
  bool commit();
  // Removes what was written; the old files stay.
  void discard();

 private:
  struct Staged {
    std::string target;                // the file itself (a link's target)
    std::string temp;                  // empty: rewritten in place at the commit
    std::vector<unsigned char> bytes;  // for an in-place rewrite only
  };
  bool rewriteInPlace(const Staged& staged);
  // 0 or the errno of the failure.
  int writeJournal(const std::string& journal);

  Files& files_;
  std::string journalDirectory_;  // where the first file was asked for
  std::vector<Staged> staged_;
  bool failed_ = false;
};

}  // namespace dimoria::platform
