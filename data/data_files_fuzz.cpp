// Random contents for each of the ten data files, then a full load: no
// read or write may leave its table, whatever the files hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "platform/system/sim_clock.h"

namespace {

namespace fs = std::filesystem;
using namespace dimoria;

const char* const kExtensions[] = {"ENV", "SCN", "CHS", "CUE", "CUX",
                                   "TPR", "DIN", "ATR", "PAT", "LMT"};
const std::size_t kSizes[] = {342, 646000, 24400, 152000, 16000, 3328, 640, 512, 1045, 512};

struct State {
  State() {
    // Memory-backed when the machine has it: the load saves files too.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    dir = base / ("dimoria_fuzz_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    show->store.open();
  }
  ~State() { fs::remove_all(dir); }
  fs::path dir;
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  platform::SimClock clock;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static State state;
  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  for (std::size_t k = 0; k < 10; ++k) {
    const fs::path path = state.dir / (std::string("DMRDATA.") + kExtensions[k]);
    // Per file: a mode byte, a 16-bit chunk length, then the chunk.
    const std::uint8_t mode = next();
    std::size_t length = next();
    length |= static_cast<std::size_t>(next()) << 8;
    if (length > size - at) length = size - at;
    std::vector<char> chunk(data + at, data + at + length);
    at += length;
    std::error_code ignored;
    fs::remove(path, ignored);
    if (mode % 4 == 0) continue;  // missing
    std::vector<char> bytes = chunk;
    if (mode % 4 >= 2 && !chunk.empty()) {
      // Repeated up to the table size, or past it by up to 63 bytes.
      const std::size_t target = kSizes[k] + (mode % 4 == 3 ? mode / 4 : 0);
      bytes.clear();
      while (bytes.size() < target) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
      bytes.resize(target);
    }
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  data::DataFiles files(*state.show, state.clock, state.dir.string());
  files.loadAll();
  return 0;
}
