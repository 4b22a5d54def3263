#include "engine/output_stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/board_access.h"
#include "engine/engine.h"
#include "platform/dmx/virtual_board.h"

namespace dimoria::engine {
namespace {

struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  std::unique_ptr<Engine> engine;
  platform::VirtualBoard board;

  Fixture() {
    EXPECT_TRUE(show->store.open());
    for (int i = 0; i < data::kDmxChannels; ++i) {
      show->livePatch[i] = static_cast<std::int16_t>(i < data::kControlChannels ? i : -1);
      show->limits.limit[i] = 255;
    }
    engine = std::make_unique<Engine>(*show);
    engine->board = &board;
    EXPECT_EQ(probeBoard(*engine), 1);
  }
  void light(int p, int channel, int level) {
    engine->players[p].sceneTarget[channel] = static_cast<data::Level>(level);
  }
  void input(int channel, int level, int freshness) {
    data::Level levels[512] = {};
    levels[channel] = static_cast<data::Level>(level);
    board.feedInput(levels, static_cast<std::uint8_t>(freshness));
  }
};

TEST(OutputStage, ChannelFollowsHighestPlayerOrInput) {
  Fixture f;
  f.light(0, 0, 50);
  f.light(1, 0, 120);
  f.input(0, 90, 10);
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[0], 120);
  EXPECT_EQ(f.board.frame()[0], 120);
  f.input(0, 230, 10);
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[0], 230);
  EXPECT_EQ(f.engine->mix[0], 230);
}

TEST(OutputStage, PatchValuesAndLimits) {
  Fixture f;
  f.light(0, 7, 180);
  struct Row { int dmx; int patch; int limit; int expected; };
  const Row rows[] = {
      {20, data::kPatchFull, 255, 255},  // full with all players dark
      {21, data::kPatchFull, 200, 200},  // full under a limit
      {22, data::kPatchTest, 255, 255},
      {23, data::kPatchNone, 255, 0},
      {24, 7, 128, 128},                 // a ceiling, not a scale
      {25, 7, 255, 180},                 // two DMX channels on one control channel
      {26, 7, 0, 0},
      {27, 299, 255, 0},
      {28, 300, 255, 0},                 // values naming no control channel
      {29, 511, 255, 0},
      {30, -2, 255, 0},
      {31, 32767, 255, 0},
      {32, -32768, 255, 0},
  };
  for (const Row& r : rows) {
    f.show->livePatch[r.dmx] = static_cast<std::int16_t>(r.patch);
    f.show->limits.limit[r.dmx] = static_cast<data::Level>(r.limit);
  }
  f.engine->tick();
  for (const Row& r : rows) EXPECT_EQ(f.engine->frame[r.dmx], r.expected) << r.dmx;
}

TEST(OutputStage, InputThatStopsArrivingIsDropped) {
  Fixture f;
  f.input(5, 77, 3);
  for (int t = 1; t <= 3; ++t) {
    f.engine->tick();
    EXPECT_EQ(f.engine->inputLevels[5], 77) << t;
    EXPECT_EQ(f.engine->frame[5], 77) << t;
    EXPECT_EQ(f.board.readFreshness(), 3 - t);
  }
  f.engine->tick();
  EXPECT_EQ(f.engine->inputLevels[5], 0);
  EXPECT_EQ(f.engine->frame[5], 0);
}

TEST(OutputStage, InputAboveControlChannelsFeedsNothing) {
  Fixture f;
  f.input(400, 200, 5);
  f.show->livePatch[400] = 299;
  f.engine->tick();
  EXPECT_EQ(f.engine->inputLevels[400], 200);
  EXPECT_EQ(f.engine->mix[400], 0);
  EXPECT_EQ(f.engine->frame[400], 0);
}

TEST(OutputStage, WithoutBoardNoInputAndNoWrites) {
  Fixture f;
  f.input(0, 200, 50);
  f.engine->board = nullptr;
  f.light(0, 1, 60);
  f.engine->tick();
  EXPECT_EQ(f.engine->inputLevels[0], 0);
  EXPECT_EQ(f.engine->frame[1], 60);
  EXPECT_EQ(f.board.framesWritten(), 0u);
}

TEST(OutputStage, HoldKeepsTheBoardFrame) {
  Fixture f;
  f.light(0, 0, 100);
  f.engine->tick();
  EXPECT_EQ(toggleHold(*f.engine), 1);
  f.light(0, 0, 250);
  f.input(9, 99, 20);
  f.engine->tick();
  EXPECT_EQ(f.board.frame()[0], 100);
  EXPECT_EQ(f.board.framesWritten(), 1u);
  EXPECT_EQ(f.engine->inputLevels[9], 99);  // the input is read whatever the locks
  EXPECT_EQ(toggleHold(*f.engine), 0);
  f.engine->tick();
  EXPECT_EQ(f.board.frame()[0], 250);
}

}  // namespace
}  // namespace dimoria::engine
