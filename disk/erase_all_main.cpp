// dimoria-erase-all DIR: a test tool for the kill loops. Removes the stale
// temporary files in DIR (and prints how many), loads the show there, marks
// DIR/.erasing, erases and initialises all data as the console's menu does
// and prints how long the erase took (us). "dimoria-erase-all DIR clean"
// only removes the stale files.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "data/data_files.h"
#include "data/show.h"
#include "disk/data_init.h"
#include "platform/system/files.h"
#include "platform/system/linux_clock.h"

using namespace dimoria;

int main(int argc, char** argv) {
  const bool cleanOnly = argc == 3 && std::strcmp(argv[2], "clean") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !cleanOnly)) {
    std::fprintf(stderr, "usage: dimoria-erase-all DIR [clean]\n");
    return 2;
  }
  const std::string dir = argv[1];
  auto show = std::make_unique<data::Show>();
  if (!show->store.open()) return 1;
  platform::Files files;
  platform::LinuxClock clock(false);
  data::DataFiles dataFiles(*show, clock, dir, &files);
  std::printf("%d\n", dataFiles.recoverInterruptedSaves());
  std::fflush(stdout);
  if (cleanOnly) return 0;
  if (dataFiles.loadAll() != 1) return 1;
  std::ofstream(dir + "/.erasing") << "1";
  const auto start = std::chrono::steady_clock::now();
  const bool erased = disk::initialiseAllData(*show, dataFiles);
  const auto took = std::chrono::steady_clock::now() - start;
  // How long the erase itself took, in microseconds.
  std::printf("%lld\n", static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return erased ? 0 : 1;
}
