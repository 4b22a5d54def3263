// The ten data files of a show ("DMRDATA" with the extensions ENV, SCN,
// CHS, CUE, CUX, TPR, DIN, ATR, PAT, LMT) in one directory: every save and
// load. Saves report nothing to the operator; a save that rewrites a whole
// file goes through an atomic replace, a record save writes only its own
// bytes. After every save the file's time stamp is set from the console
// clock.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "data/show.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"

namespace dimoria::data {

inline constexpr const char* kDataBaseName = "DMRDATA";

// File sizes of a complete data set.
inline constexpr int kEnvFileSize = 342;
inline constexpr int kScnFileSize = 646000;
inline constexpr int kChsFileSize = 24400;
inline constexpr int kCueFileSize = 152000;
inline constexpr int kCuxFileSize = 16000;
inline constexpr int kTprFileSize = 3328;
inline constexpr int kDinFileSize = 640;
inline constexpr int kAtrFileSize = 512;
inline constexpr int kPatFileSize = 1045;
inline constexpr int kLmtFileSize = 512;

class DataFiles {
 public:
  // `files` is the file service to use (and whose critical-error code the
  // caller reads); without one the DataFiles keeps its own.
  DataFiles(Show& show, platform::Clock& clock, std::string directory,
            platform::Files* files = nullptr);

  // Reads the whole show in the fixed order; 1 on success, 0 at the first
  // file that cannot be read (LMT and CUX are created with defaults
  // instead). lastError() then names the file.
  int loadAll();

  void saveSettings();
  int saveScene(int slot);
  int saveAllScenes();
  void saveChases();
  void saveProgram(int p);
  void saveAllPrograms();
  void saveTimers();
  void saveContacts();
  void savePatch();
  void saveAttributes();
  void saveLimits();
  void writeDefaultCueNumbers();
  int loadProgramFile(int p);

  // A read-only data set: loads convert in memory as usual, and every save
  // leaves the files as they are (the headless renderer checks a show
  // without changing it).
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool readOnly() const { return readOnly_; }

  const std::string& directory() const { return directory_; }
  const std::string& lastError() const { return lastError_; }
  platform::Files& files() { return *files_; }

  // "DMRDATA.<ext>" as found in the directory (any letter case), or the
  // upper-case path a new file gets.
  std::string pathOf(const char* extension) const;

 private:
  bool writeWhole(const char* extension, const void* data, std::size_t size);
  void stamp(const std::string& path);
  bool readTable(const char* extension, void* destination, std::size_t size, bool underGate);
  bool readScenes();
  void copyRunsFromShow();
  void copyRunsToShow();

  Show& show_;
  platform::Clock& clock_;
  std::string directory_;
  std::unique_ptr<platform::Files> ownFiles_;
  platform::Files* files_;
  std::string lastError_;
  bool readOnly_ = false;
};

}  // namespace dimoria::data
