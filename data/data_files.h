// The ten data files of a show ("DMRDATA" with the extensions ENV, SCN,
// CHS, CUE, CUX, TPR, DIN, ATR, PAT, LMT) in one directory: every save and
// load. A save that rewrites a whole file goes through an atomic replace, a
// record save writes only its own bytes. After every save the file's time
// stamp is set from the console clock. Each save gives its result (1/true
// when written); the file service then tells why one failed, and the
// screen that asked for the save shows it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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

  bool saveSettings();
  int saveScene(int slot);
  int saveAllScenes();
  bool saveChases();
  bool saveProgram(int p);
  // CUE and CUX, replaced together.
  bool saveAllPrograms();
  bool saveTimers();
  bool saveContacts();
  bool savePatch();
  bool saveAttributes();
  bool saveLimits();
  bool writeDefaultCueNumbers();

  // Several files replaced as one: between beginReplacement() and
  // commitReplacement() every whole-file save is written beside its name,
  // and the commit renames them all only when every one was written, so a
  // crash or a failure leaves the whole old show or the whole new one.
  // Record saves write in place at once, as always. A replacement that is
  // already open is joined (the outer commit renames). The commit's result
  // is false when any save in it failed; nothing is renamed then.
  void beginReplacement();
  bool commitReplacement();

  // After a kill during a save: finishes the renames of a replacement that
  // was inside them (all its new files were written), then removes the
  // temporary files that saves of processes no longer running left in the
  // directory; the number removed. Nothing else is touched.
  int recoverInterruptedSaves();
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
  // Starts a save the operator may be told about: the file service's last
  // failure is forgotten (inside a replacement, the first failure stays).
  void beginSave();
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
  std::unique_ptr<platform::FileReplacement> replacement_;
  int replacementDepth_ = 0;
  bool replacementFailed_ = false;
  std::vector<std::string> replaced_;  // to stamp after the commit
};

}  // namespace dimoria::data
