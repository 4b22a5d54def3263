/*
 * Carries levels between the board and the engine at both ends of a tick. Input is parked in
 * inputLevels first, and outputStage later raises the mix with it, then patches and limits the
 * result into the frame. Without a board the input is zeroed and the frame is still built, only
 * not written.
 */
#include "engine/output_stage.h"

#include <cstring>

#include "engine/board_access.h"
#include "engine/engine.h"

namespace dimoria::engine {

void readExternalInput(Engine& engine) {
  if (engine.board == nullptr || engine.boardPresent.load() == 0) {
    engine.inputFreshness = 0;
    std::memset(engine.inputLevels, 0, sizeof engine.inputLevels);
    return;
  }
  platform::Board& board = *engine.board;
  const std::uint8_t freshness = board.readFreshness();
  engine.inputFreshness = freshness;
  if (freshness > 0) {
    board.writeFreshness(static_cast<std::uint8_t>(freshness - 1));
    board.readInputLevels(engine.inputLevels);
  } else {
    std::memset(engine.inputLevels, 0, sizeof engine.inputLevels);
  }
  readHandshake(engine);
}

void outputStage(Engine& engine) {
  // The master scales only the console's own levels: DMX input passed
  // through keeps its level, and the limits still cut what comes out.
  const std::uint8_t master = engine.grandMaster.load(std::memory_order_relaxed);
  if (master != 255) {
    for (int j = 0; j < data::kControlChannels; ++j) {
      engine.mix[j] = scaleByMaster(engine.mix[j], master);
    }
  }
  for (int j = 0; j < data::kControlChannels; ++j) {
    // The maximum is stored back, so after this stage mix holds input as well as player levels.
    if (engine.inputLevels[j] > engine.mix[j]) engine.mix[j] = engine.inputLevels[j];
  }
  const std::int16_t* patch = engine.show.livePatch;
  const data::Level* limit = engine.show.limits.limit;
  for (int i = 0; i < data::kDmxChannels; ++i) {
    const int p = patch[i];
    data::Level level = 0;
    // These patches bypass mix, so neither the master nor dark players dim them; only the limit
    // does.
    if (p == data::kPatchFull || p == data::kPatchTest) {
      level = 255;
    } else if (p >= 0 && p < data::kControlChannels) {
      level = engine.mix[p];
    }
    // -1 and every value that names no control channel output 0.
    if (level > limit[i]) level = limit[i];
    engine.frame[i] = level;
  }
  if (engine.board != nullptr && engine.boardPresent.load() != 0) {
    engine.board->writeOutputLevels(engine.frame);
  }
}

// Adding 127 rounds to the nearest percent: 128 gives 12927 / 255 = 50.
int masterPercent(std::uint8_t level) { return (level * 100 + 127) / 255; }

std::uint8_t masterLevelOfPercent(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return static_cast<std::uint8_t>((percent * 255 + 50) / 100);
}

int toggleHold(Engine& engine) {
  std::int16_t expected = engine.hold.load();
  // A failed exchange reloads expected, so the flip is worked out again from the current value.
  // After success expected still holds the replaced value, from which the result is derived.
  while (!engine.hold.compare_exchange_weak(expected, expected != 0 ? 0 : 1)) {
  }
  engine.wakeTick();
  return expected != 0 ? 0 : 1;
}

}  // namespace dimoria::engine
