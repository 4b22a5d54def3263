/*
 * Moves whole data sets between the working directory and a place, and checks single files read
 * from one. The table drives it: saving walks its rows, and reading takes one row for the name and
 * required size. Failures travel two ways, as a returned result and as the critical-error code
 * kept in Files, so the functions clear or record that code to keep both in agreement.
 */
#include "disk/data_set_files.h"

#include <cstring>

#include "data/data_files.h"
#include "platform/system/critical_error.h"
#include "platform/text/sjis.h"

namespace dimoria::disk {
namespace {

std::string fileName(const char* extension) {
  return std::string(data::kDataBaseName) + "." + extension;
}

}  // namespace

// Row order is also an index contract: onFile receives the row number, and readDataSet keeps
// parallel arrays by it. A missing row would leave a null extension, which strcmp cannot take.
const DataSetFile kDataSetFiles[kDataSetFileCount] = {
    {"ENV", data::kEnvFileSize, false}, {"SCN", data::kScnFileSize, false},
    {"CHS", data::kChsFileSize, false}, {"CUE", data::kCueFileSize, false},
    {"TPR", data::kTprFileSize, false}, {"DIN", data::kDinFileSize, false},
    {"PAT", data::kPatFileSize, false}, {"ATR", data::kAtrFileSize, false},
    {"CUX", data::kCuxFileSize, true},  {"LMT", data::kLmtFileSize, true},
};

const DataSetFile* dataSetFileOf(const char* extension) {
  for (const DataSetFile& file : kDataSetFiles) {
    // The match is case-sensitive, so "env" finds nothing. loadSelectedData dereferences the
    // result directly and therefore needs extensions listed in the table.
    if (std::strcmp(file.extension, extension) == 0) return &file;
  }
  return nullptr;
}

void recoverPlace(platform::Files& files, const std::string& directory) {
  if (directory.empty()) return;
  // Comes first because an unfinished rename still needs its staged file, which the clean-up could
  // otherwise delete.
  files.finishInterruptedReplacement(directory);
  files.removeStaleTempFiles(directory);
}

platform::CopyResult saveDataSetFiles(platform::Files& files, const std::string& showDirectory,
                                      const std::string& place,
                                      const std::function<void(int)>& onFile,
                                      const CopyProgress& progress) {
  // Drops any earlier failure, so that the disk-full test after the commit speaks of this save.
  files.clearFailure();
  if (place.empty()) {
    // No place to copy to: the floppy is not there.
    files.criticalErrors().record(platform::CriticalNotReady);
    return platform::CopyResult::SourceNotOpened;
  }
  platform::FileReplacement replacement(files);
  for (int i = 0; i < kDataSetFileCount; ++i) {
    if (onFile) onFile(i);
    const std::string name = fileName(kDataSetFiles[i].extension);
    const platform::CopyResult result = replacement.addCopy(files.pathFor(showDirectory, name),
                                                            files.pathFor(place, name), progress);
    if (result != platform::CopyResult::Copied) return result;
  }
  if (replacement.commit()) return platform::CopyResult::Copied;
  // Asked before the codes are cleared below. Clearing matters because fileErrorText prefers a
  // recorded code and would otherwise show that instead of the disk-full text.
  if (!files.lastFailureWasDiskFull()) return platform::CopyResult::WriteFailed;
  // A full disk is the copy's own result, not a general failure.
  files.criticalErrors().clear();
  return platform::CopyResult::DiskFull;
}

platform::CheckedFile readDataSetFile(platform::Files& files, const std::string& place,
                                      const DataSetFile& file) {
  const auto path = files.find(place, fileName(file.extension));
  if (!path) return platform::CheckedFile{};
  return files.readCheckedFile(*path, file.size);
}

// Half-width kana take one byte in CP932 and the other characters two, so the longest fixed text
// here is 4 + 7 * 2 = 18 bytes.
std::string checkFailureText(const platform::Files& files, const platform::CheckedFile& checked) {
  switch (checked.check) {
    case platform::FileCheck::Ok: return "";
    case platform::FileCheck::Missing: return platform::sjis("ﾌｧｲﾙが開けません");
    case platform::FileCheck::NotRegular: return platform::sjis("ﾌｧｲﾙではありません");
    case platform::FileCheck::WrongSize: return platform::sjis("ｻｲｽﾞが違います");
    case platform::FileCheck::Unreadable: break;
  }
  // Only an unreadable file gets here. The recorded code gives the more exact reason, so it must
  // not be cleared between the read and this call.
  const int code = files.criticalErrorCode();
  if (code != platform::kNoCriticalError) return platform::criticalErrorText(code);
  return platform::sjis("ﾌｧｲﾙが読めません");
}

}  // namespace dimoria::disk
