// dimoria-save-tool: a test tool for the kill loops of the saves that
// replace several files together (scripts/kill-loop-save.sh).
//   dimoria-save-tool dataset SHOWDIR PLACE  saves the working files of
//       SHOWDIR into the place PLACE, as the disk menu's save does
//   dimoria-save-tool program SHOWDIR P      loads the show in SHOWDIR,
//       changes program P (1-16) and its cue numbers and saves it, as
//       leaving the cue editor does
//   dimoria-save-tool clean DIR              what the next start (or the
//       next opening of a place) does: finishes interrupted renames and
//       removes the temporary files of ended processes
// Before the save it creates DIR.saving (DIR being the directory written)
// and after it prints how long the save took (us).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "data/data_files.h"
#include "data/show.h"
#include "disk/data_set_files.h"
#include "platform/system/files.h"
#include "platform/system/linux_clock.h"

using namespace dimoria;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: dimoria-save-tool dataset SHOWDIR PLACE | program SHOWDIR P | clean DIR\n");
  return 2;
}

template <typename Save>
int timed(const std::string& written, Save save) {
  std::ofstream(written + ".saving") << "1";
  const auto start = std::chrono::steady_clock::now();
  const bool saved = save();
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n", static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  platform::Files files;
  if (mode == "clean" && argc == 3) {
    disk::recoverPlace(files, argv[2]);
    return 0;
  }
  if (argc != 4) return usage();
  const std::string showDirectory = argv[2];
  if (mode == "dataset") {
    const std::string place = argv[3];
    return timed(place, [&] {
      return disk::saveDataSetFiles(files, showDirectory, place) == platform::CopyResult::Copied;
    });
  }
  if (mode != "program") return usage();
  const int p = std::atoi(argv[3]) - 1;
  if (p < 0 || p >= data::kPrograms) return usage();
  auto show = std::make_unique<data::Show>();
  if (!show->store.open()) return 1;
  platform::LinuxClock clock(false);
  data::DataFiles dataFiles(*show, clock, showDirectory, &files);
  if (dataFiles.loadAll() != 1) return 1;
  // Every line's start time and every cue number changes, so a file that
  // took only part of the save differs from both the old and the new one.
  show->store.loadProgram(p, 0);
  for (data::CueLine& line : show->cueBuffer.halves[0].lines) line.startTime += 7;
  show->store.storeProgram(p);
  for (auto& number : show->cueNumbers.numbers[p]) number = static_cast<std::uint16_t>(number + 1);
  return timed(showDirectory, [&] { return dataFiles.saveProgram(p); });
}
