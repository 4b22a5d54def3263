// The engine tick reads the shared tables under the gate while the show is
// initialised and loaded in the foreground.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "disk/data_init.h"
#include "platform/system/sim_clock.h"

namespace dimoria::disk {
namespace {

namespace fs = std::filesystem;

// Passing depends on the load result and on the loop having run; the summed values themselves are
// not checked.
TEST(DataInitTick, InitialiseAndLoadWhileTheTickRuns) {
  const fs::path dir =
      fs::temp_directory_path() / ("dimoria_tick_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  auto show = std::make_unique<data::Show>();
  ASSERT_TRUE(show->store.open());
  platform::SimClock clock;
  data::DataFiles files(*show, clock, dir.string());

  std::atomic<bool> stop{false};
  std::atomic<long> ticks{0};
  // The lambda captures by reference, so the show, the flag and the counter must outlive the join.
  std::thread tick([&] {
    long sum = 0;
    while (!stop.load()) {
      // Held for one pass only, which leaves the gate free between passes for the foreground.
      platform::GateHold hold(show->gate);
      for (const auto& chase : show->chases) sum += chase.stepCount + chase.steps[0];
      for (auto v : show->livePatch) sum += v;
      for (auto v : show->limits.limit) sum += v;
      for (auto v : show->attributes.attribute) sum += v;
      sum += show->settings.contactSensitivity;
      for (auto& contact : show->contacts) contact.triggerState = 0;  // the tick's own marks
      ticks.fetch_add(1);
    }
    // The volatile copy keeps the compiler from dropping the table reads as unused.
    volatile long sink = sum;
    (void)sink;
  });
  initialiseAllData(*show, files);
  // EXPECT rather than ASSERT: returning here would destroy a joinable thread and terminate the
  // process.
  EXPECT_EQ(files.loadAll(), 1) << files.lastError();
  initialiseAllData(*show, files);
  files.saveContacts();
  files.saveChases();
  // Must come before the join, or the loop would never end.
  stop.store(true);
  tick.join();
  EXPECT_GT(ticks.load(), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dimoria::disk
