// The real tick thread against foreground player operations: run under
// ThreadSanitizer, it must find no race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "control/called_run.h"
#include "control/cue_runner.h"
#include "engine/output_stage.h"
#include "platform/system/tick_thread.h"
#include "platform/dmx/virtual_board.h"

namespace dimoria::control {
namespace {

// Three threads overlap for 1.5 seconds: the tick thread, one that posts remote calls, and this
// one, which alone calls the runner. The random mix of operations matters more than any result, so
// the checks at the end only show that ticks and wakes took place.
TEST(CueRunnerRace, ForegroundAgainstTheTickThread) {
  auto show = std::make_unique<data::Show>();
  ASSERT_TRUE(show->store.open());
  for (int i = 0; i < data::kDmxChannels; ++i) {
    // Patches every DMX channel by starting over after the last control channel: with 300 of them,
    // DMX channel 300 shows control channel 0 again.
    show->livePatch[i] = static_cast<std::int16_t>(i % data::kControlChannels);
    show->limits.limit[i] = 255;
  }
  for (int c = 0; c < 4; ++c) {
    show->chases[c].stepCount = 3;
    for (int s = 0; s < 3; ++s) show->chases[c].steps[s] = static_cast<std::int16_t>(c + s);
  }
  for (int p = 0; p < data::kPrograms; ++p) {
    std::memset(static_cast<void*>(&show->cueBuffer.halves[0]), 0, sizeof(data::CueProgram));
    for (int i = 0; i < 20; ++i) {
      data::CueLine& line = show->cueBuffer.halves[0].lines[i];
      line.type = (i % 3 == 0) ? data::CueChase : data::CueScene;
      // Line i starts at i tenths, or 5 i ticks. At 1 ms a tick the last line, 19, is due after 95
      // ms, so a program can run through many times during the test.
      line.startTime = i;
      if (line.type == data::CueChase) {
        // The seven chase lines name chases 0, 3, 1, 4, 2, 0 and 3. Chase 4 has no steps, so its
        // line takes the path that changes nothing.
        line.body.chase = {5, 'N', static_cast<std::int16_t>(i % 5), 3, 2, 'S', {0}};
      } else {
        line.body.scene = {4, 'A', static_cast<std::int16_t>(i), -1, 7, {0, 0}};
      }
    }
    show->store.storeProgram(p);
  }
  auto engine = std::make_unique<engine::Engine>(*show);
  platform::VirtualBoard board;
  platform::VirtualContacts contacts;
  engine->board = &board;
  engine->contacts = &contacts;
  engine->boardPresent = 1;
  CueRunner runner(*engine);
  // As in the console, a tick that changed what is shown wakes the screen
  // (here it is counted): the tick then looks at the players' clocks and
  // next lines and at the stored cues to tell how urgent it is.
  std::atomic<int> wakes{0};
  // Set before the thread starts, because the tick thread calls it from its first tick on. The
  // counter is atomic since that thread writes it and this one reads it.
  engine->onShownChange = [&] { wakes.fetch_add(1, std::memory_order_relaxed); };

  // One millisecond in place of the 20 ms that make five ticks a tenth of a second.
  platform::TickThread thread([&] { engine->tick(); }, 1'000'000);  // 1 ms: more overlap
  ASSERT_TRUE(thread.start());

  // The contact port's thread: GO calls queued for the foreground and the
  // master set directly, as OSC gives them.
  RemoteCalls calls;
  calls.setTaking(true);
  std::atomic<bool> stopOutside{false};
  std::thread outside([&] {
    // Each thread has its own generator, as a shared one would itself be a race. The fixed seeds
    // repeat the choices, not the way the threads interleave.
    std::mt19937 r(11);
    while (!stopOutside) {
      calls.post({static_cast<RemoteCall::Kind>(r() % 3), static_cast<int>(r() % 16), 10});
      engine->grandMaster = static_cast<std::uint8_t>(r());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  std::mt19937 rng(7);
  data::Level levels[data::kControlChannels] = {};
  long checksum = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end) {
    const int p = static_cast<int>(rng() % 16);
    switch (rng() % 15) {
      case 0:
        engine->players[p].topLine = static_cast<std::int16_t>(rng() % 5);
        engine->players[p].endLine = 19;
        engine->players[p].mode = static_cast<std::int16_t>(rng() % 2);
        runner.startRun(p);
        break;
      case 1: runner.pauseRun(p); break;
      case 2: runner.resumeRun(p); break;
      case 3: runner.stopCues(p); break;
      case 4:
        runner.startSceneFade(p, static_cast<int>(rng() % 10), -1, 3,
                              static_cast<std::uint16_t>(rng() % 20), 'O');
        break;
      // Gives -1 to 3: the fade-out or one of the four chases that have steps.
      case 5: runner.startChase(p, static_cast<int>(rng() % 5) - 1, 4, 'N', 2, 1, 'C'); break;
      case 6:
        levels[rng() % 300] = static_cast<data::Level>(rng());
        runner.showLevelsNow(p, levels);
        break;
      case 7:
        if (rng() % 50 == 0) runner.blackoutAll();
        break;
      case 8: checksum += runner.runState(p) + static_cast<long>(runner.readTenths(p)); break;
      case 9:
        if (rng() % 20 == 0) engine::toggleHold(*engine);
        break;
      case 10: {
        const std::int16_t number = 1;
        show->store.putScene(static_cast<int>(rng() % 10), &number, nullptr, levels);
        break;
      }
      case 11: {
        // The tick works on these arrays and on the contact states too, so they are touched only
        // while the gate is held.
        platform::GateHold gate(show->gate);
        checksum += engine->mix[p] + engine->frame[p] + engine->inputLevels[p];
        checksum += show->contacts[p].triggerState;
        show->contacts[p].triggerState = 0;
        contacts.set(p, rng() % 2 == 0);
        break;
      }
      case 12:
        engine->triggersArmed = static_cast<std::int16_t>(rng() % 2);
        engine->freeTicks = 0;
        break;
      case 13:
        if (rng() % 10 == 0) runner.setCalled(p, !runner.called(p));
        // take hands the queued calls over to this thread, so the line changes they ask for run in
        // the foreground like the other runner operations.
        for (const RemoteCall& call : calls.take()) {
          if (call.kind == RemoteCall::Go) goNext(runner, call.program);
          if (call.kind == RemoteCall::Back) goBack(runner, call.program, 5);
          if (call.kind == RemoteCall::GoTo) goToLine(runner, call.program, 3);
        }
        break;
      default:
        for (int q = 0; q < 16; ++q) checksum += runner.advance(q);
        break;
    }
  }
  // Both threads must have ended before the locals they use go out of scope. The outside thread is
  // joined first, as it still posts calls and sets the master until it sees the flag.
  stopOutside = true;
  outside.join();
  thread.stop();
  // About 1500 ticks fit into the time; the low bound leaves room for the slowdown under
  // ThreadSanitizer.
  EXPECT_GT(thread.ticksRun(), 100u);
  EXPECT_GT(wakes.load(), 0);
  // Using the sum keeps the compiler from dropping the reads that feed it.
  EXPECT_GE(checksum, 0);
}

}  // namespace
}  // namespace dimoria::control
