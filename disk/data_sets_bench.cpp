// Saving a full data set (2000 scenes, 16 programs of 500 lines) into a
// place of the show directory, and loading it back with the reload, on the
// local disk of the temporary directory. Every copy is flushed to the disk
// before it is renamed into place.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "control/screen_harness.h"
#include "disk/data_sets.h"
#include "platform/text/sjis.h"
#include "ui/window.h"

namespace {

using namespace dimoria;

void fillShow(control::ScreenHarness& h) {
  for (int slot = 0; slot < data::kSceneSlots; ++slot) {
    data::Scene scene{};
    scene.number = static_cast<std::int16_t>(slot + 1);
    std::memcpy(scene.name, "bench scene", 12);
    for (int c = 0; c < data::kControlChannels; ++c) {
      scene.levels[c] = static_cast<data::Level>((slot + c) & 0xff);
    }
    h.show->store.putSceneRecord(slot, scene);
  }
  for (int p = 0; p < data::kPrograms; ++p) {
    h.show->store.loadProgram(p, 0);
    for (int i = 0; i < data::kProgramLines; ++i) {
      data::CueLine& line = h.show->cueBuffer.halves[0].lines[i];
      std::memset(&line, 0, sizeof line);
      line.type = data::CueScene;
      line.startTime = i * 10;
      line.body.scene = {50, 'N', static_cast<std::int16_t>(i), -1, -1, {0, 0}};
    }
    h.show->store.storeProgram(p);
  }
  h.saveAll();
}

struct Bench {
  Bench()
      : w(ui::createWindow(platform::sjis("ディスク操作"), ui::kScreenWindow, 11, 3, 68, 20,
                           ui::kLightGreen, ui::kDarkGrey)) {
    fillShow(h);
    auto& m = h.services.memory.get<disk::DiskMemory>();
    m.placeIsFloppy = false;
    m.placeDirectory = (h.dir / "DATA_001").string();
    std::filesystem::create_directories(m.placeDirectory);
  }
  control::ScreenHarness h;
  ui::Window w;
};

void BM_SaveFullDataSet(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    if (!disk::writeDataSet(b.h.services, b.w)) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveFullDataSet)->Unit(benchmark::kMillisecond);

void BM_LoadFullDataSet(benchmark::State& state) {
  Bench b;
  disk::writeDataSet(b.h.services, b.w);
  for (auto _ : state) {
    if (!disk::readDataSet(b.h.services, b.w)) state.SkipWithError("the load failed");
    if (b.h.files->loadAll() != 1) state.SkipWithError("the reload failed");
  }
}
BENCHMARK(BM_LoadFullDataSet)->Unit(benchmark::kMillisecond);

}  // namespace
