// Random cue lines against random tables (chases, patch, attributes,
// limits, scenes, player fields), with ticks and scheduler passes between.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "control/cue_runner.h"
#include "engine/output_stage.h"
#include "platform/dmx/virtual_board.h"

namespace {

using namespace dimoria;

// Turns the input bytes into values. Past the end each read gives 0 instead of failing, so an
// input of any length is usable and a read begun near the end still completes.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::int16_t int16() { return static_cast<std::int16_t>(byte() | (byte() << 8)); }
  std::uint16_t uint16() { return static_cast<std::uint16_t>(int16()); }
  void bytes(void* out, std::size_t n) {
    auto* o = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i) o[i] = byte();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The engine refers to the show and the runner to the engine, so they are created in that order
// and the show outlives both on destruction.
struct World {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<control::CueRunner> runner;
  platform::VirtualBoard board;
  World() {
    show->store.open();
    engine = std::make_unique<engine::Engine>(*show);
    engine->board = &board;
    engine->boardPresent = 1;
    runner = std::make_unique<control::CueRunner>(*engine);
  }
};

// Small numbers most of the time, any 16-bit value now and then.
int index16(Reader& in, int range) {
  // 200 of the 256 byte values lead to a number from 0 to range - 1; the other 56 take a full
  // signed 16-bit value, so negative and very large numbers turn up as well.
  const std::uint8_t kind = in.byte();
  if (kind < 200) return in.byte() % range;
  return in.int16();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept for later ones, which is why the players, the hold, the
  // tables and scenes 0 to 15 are put back to a known state before any input is used.
  static World world;
  data::Show& show = *world.show;
  engine::Engine& engine = *world.engine;
  control::CueRunner& runner = *world.runner;
  Reader in(data, size);

  for (auto& p : engine.players) engine::constructPlayer(p);
  engine.hold = 0;
  std::memset(show.chases, 0, sizeof show.chases);
  std::memset(&show.attributes, 0, sizeof show.attributes);
  for (int i = 0; i < data::kDmxChannels; ++i) {
    // The first 300 DMX channels show the control channel of the same number; the others get -1,
    // which names none.
    show.livePatch[i] = static_cast<std::int16_t>(i < 300 ? i : -1);
    show.limits.limit[i] = 255;
  }
  for (int s = 0; s < 16; ++s) show.store.clearScene(s);

  // Tables.
  for (int n = in.byte() % 8; n > 0; --n) {
    data::Chase& c = show.chases[in.byte() % data::kChases];
    // The step count is any byte, drawn without regard to kChaseSteps, and the steps mostly run
    // from -2 to 17, so they also name slots below zero.
    c.stepCount = in.byte();
    for (int k = 0; k < data::kChaseSteps; ++k)
      c.steps[k] = static_cast<std::int16_t>(index16(in, 20) - 2);
  }
  // Patch entries can take any 16-bit value, including ones that name no control channel.
  for (int n = in.byte() % 16; n > 0; --n) show.livePatch[in.uint16() % 512] = in.int16();
  for (int n = in.byte() % 8; n > 0; --n) show.attributes.attribute[in.uint16() % 512] = in.byte();
  for (int n = in.byte() % 8; n > 0; --n) show.limits.limit[in.uint16() % 512] = in.byte();
  for (int n = in.byte() % 4; n > 0; --n) {
    data::Level levels[data::kControlChannels];
    in.bytes(levels, sizeof levels);
    const std::int16_t number = 1;
    show.store.putScene(in.byte() % 16, &number, nullptr, levels);
  }
  // Programs: random lines, start times mostly within a few seconds.
  for (int n = in.byte() % 3; n > 0; --n) {
    const int p = in.byte() % data::kPrograms;
    // Clears what an earlier program left in the buffer, so the lines beyond the random ones are
    // zero.
    std::memset(static_cast<void*>(&show.cueBuffer.halves[0]), 0, sizeof(data::CueProgram));
    const int lines = in.byte() % 40;
    for (int i = 0; i < lines; ++i) {
      data::CueLine& line = show.cueBuffer.halves[0].lines[i];
      in.bytes(&line, sizeof line);
      // The remainder keeps the sign, so types run from -19 to 19: a raw -25 becomes -5, and
      // fireLine must cope with it.
      line.type = static_cast<std::int16_t>(line.type % 20);
      // Start times count tenths of a second, so a single byte reaches 25.5 s at most. The
      // remaining 26 byte values leave the raw random time in place.
      if (in.byte() < 230) line.startTime = in.byte();
    }
    show.store.storeProgram(p);
    // At most 39 lines are filled while these mostly run to 44, so a run can begin or end beyond
    // the last filled line.
    engine.players[p].topLine = static_cast<std::int16_t>(index16(in, 45));
    engine.players[p].endLine = static_cast<std::int16_t>(index16(in, 45));
    engine.players[p].mode = static_cast<std::int16_t>(in.byte() % 3);
    runner.startRun(p);
  }

  // Operations.
  int ticks = 0;
  // Each round takes at least two bytes, so the loop ends even if no tick runs. The tick limit is
  // tested between operations only, so the last one can carry the count from 149 to 164.
  while (!in.empty() && ticks < 150) {
    const int p = in.byte() % 18 - 1;  // now and then a player out of range
    switch (in.byte() % 12) {
      case 0:
      case 1:
        for (int t = in.byte() % 16; t > 0; --t, ++ticks) engine.tick();
        break;
      case 2:
        for (int q = 0; q < engine::kPlayers; ++q) runner.advance(q);
        break;
      case 3: {
        // fireLine works on whatever half 0 holds, so a program is loaded first. The load gets a
        // number in range (-1 and 16 both give 0), while fireLine still receives p as drawn.
        show.store.loadProgram(p < 0 ? 0 : p % 16, 0);
        runner.fireLine(p, index16(in, 50));
        break;
      }
      case 4: {
        const int a = index16(in, 20) - 2, b = index16(in, 20) - 2, c = index16(in, 20) - 2;
        runner.startSceneFade(p, a, b, c, in.uint16() % 64, static_cast<char>(in.byte()));
        break;
      }
      case 5: {
        // Mostly -5 to 204, which crosses both ends of the valid range 0 to 199 and includes the
        // fade-out value -1.
        const int chase = index16(in, 210) - 5;
        const std::uint16_t fade = in.uint16() % 64, step = in.uint16() % 32,
                            cross = in.uint16() % 40;
        runner.startChase(p, chase, fade, static_cast<char>(in.byte()), step, cross,
                          static_cast<char>(in.byte()));
        break;
      }
      case 6: runner.blackoutAll(); break;
      case 7:
        if (in.byte() % 2) runner.pauseRun(p);
        else runner.resumeRun(p);
        break;
      case 8: runner.stopCues(p); break;
      case 9: engine::toggleHold(engine); break;
      case 10: {
        // Any bytes in a player's layer fields: the tick must stay inside
        // its tables whatever they hold.
        engine::Player& player = engine.players[in.byte() % engine::kPlayers];
        platform::GateHold gate(show.gate);
        in.bytes(&player, 73);
        // The random bytes may have set this switch, which is kept around foreground writes. No
        // such write is under way afterwards, so it must not stay set.
        player.busy = 0;
        break;
      }
      default: {
        data::Level levels[data::kControlChannels];
        in.bytes(levels, sizeof levels);
        runner.showLevelsNow(p, levels);
        break;
      }
    }
  }
  return 0;
}
