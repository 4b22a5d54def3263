// Runs a fuzz entry point over deterministic pseudo-random inputs, so the
// suite exercises every fuzz target even without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  std::mt19937 random(20261220);
  std::vector<std::uint8_t> input;
  for (long run = 0; run < runs; ++run) {
    // Mostly short inputs, now and then a long one.
    const std::size_t size = (run % 16 == 0) ? random() % 65536 : random() % 2048;
    input.resize(size);
    for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  return 0;
}
