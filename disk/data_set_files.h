// The files of a data set as files: their record sizes, the checks a data
// set someone else wrote gets before anything is loaded from it, the save
// of the working files into a place as one replacement, and the clean-up
// of a place after a kill. No screen: the data-set screens and the kill
// loops' tool use the same functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/files.h"

namespace dimoria::disk {

struct DataSetFile {
  const char* extension;
  std::uint64_t size;  // the record size the file must have
  bool mayBeMissing;   // LMT and CUX: the reload supplies their defaults
};

// In the order every save and load handles them.
inline constexpr int kDataSetFileCount = 10;
extern const DataSetFile kDataSetFiles[kDataSetFileCount];
// The row of an extension; nullptr for one that is not a data file.
const DataSetFile* dataSetFileOf(const char* extension);

using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t length)>;

// Finishes the renames of a save or load into `directory` that a kill
// interrupted, then removes the temporary files of processes that ended.
void recoverPlace(platform::Files& files, const std::string& directory);

// Saves the ten working files of `showDirectory` into `place` as one
// replacement: each is copied beside its name there (keeping the working
// file's modification time), and they are renamed only when all ten are
// written and flushed, the renames journalled in the place. `onFile` is
// called with the index of each file before it is copied. Copied, or the
// result of the failure (its critical-error code recorded; none for a full
// disk); the place is then as it was.
platform::CopyResult saveDataSetFiles(platform::Files& files, const std::string& showDirectory,
                                      const std::string& place,
                                      const std::function<void(int index)>& onFile = nullptr,
                                      const CopyProgress& progress = nullptr);

// Reads one file of a data set (any letter case of its name in `place`),
// checked: a regular file of exactly its record size.
platform::CheckedFile readDataSetFile(platform::Files& files, const std::string& place,
                                      const DataSetFile& file);

// What is wrong with a checked file, as the error line shows it (CP932, at
// most 20 bytes, beside the message that names the file); "" when it is
// right. A missing file and one that could not be read give the copy's own
// texts.
std::string checkFailureText(const platform::Files& files, const platform::CheckedFile& checked);

}  // namespace dimoria::disk
