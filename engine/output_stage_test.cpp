/*
 * Runs whole engine ticks against a virtual board and checks what reaches the mix, the frame and
 * the board. Each test sets player targets or feeds input through the fixture, ticks, and compares
 * levels. The last test calls the percentage and scaling functions directly.
 */
#include "engine/output_stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/board_access.h"
#include "engine/engine.h"
#include "platform/dmx/virtual_board.h"

namespace dimoria::engine {
namespace {

// The engine works on the fixture's own show, so a test may change patch and limits after
// construction and see them in the next tick. The default is control channel i on DMX channel i,
// the DMX channels from 300 up unpatched, and no limit below 255.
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
    // The stage skips the board while boardPresent is 0, so the probe must succeed before a test
    // ticks.
    EXPECT_EQ(probeBoard(*engine), 1);
  }
  // Writes the scene target directly with no fade running, so one tick brings the level out in
  // full.
  void light(int p, int channel, int level) {
    engine->players[p].sceneTarget[channel] = static_cast<data::Level>(level);
  }
  // All other channels are fed as 0; freshness is the number of ticks the levels stay in use.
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
  // The input is merged into mix itself, not just into the frame.
  EXPECT_EQ(f.engine->mix[0], 230);
}

TEST(OutputStage, PatchValuesAndLimits) {
  Fixture f;
  f.light(0, 7, 180);
  struct Row {
    int dmx;
    int patch;
    int limit;
    int expected;
  };
  // DMX 24 shows the ceiling: 180 is cut to 128, where scaling would give 90. Patch 299 is the
  // last valid control channel and is merely dark, while 300 is the first outside the range.
  const Row rows[] = {
      {20, data::kPatchFull, 255, 255},  // full with all players dark
      {21, data::kPatchFull, 200, 200},  // full under a limit
      {22, data::kPatchTest, 255, 255},
      {23, data::kPatchNone, 255, 0},
      {24, 7, 128, 128},  // a ceiling, not a scale
      {25, 7, 255, 180},  // two DMX channels on one control channel
      {26, 7, 0, 0},
      {27, 299, 255, 0},
      {28, 300, 255, 0},  // values naming no control channel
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
  // Each tick uses the levels and then counts down, so freshness 3 leaves 2, 1 and 0; the fourth
  // tick finds 0 and clears the input.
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
  // Patching DMX 400 to the last control channel shows that input 400 leaks neither into mix[400]
  // nor into the end of the merged range.
  f.show->livePatch[400] = 299;
  f.engine->tick();
  EXPECT_EQ(f.engine->inputLevels[400], 200);
  EXPECT_EQ(f.engine->mix[400], 0);
  EXPECT_EQ(f.engine->frame[400], 0);
}

TEST(OutputStage, WithoutBoardNoInputAndNoWrites) {
  Fixture f;
  f.input(0, 200, 50);
  // Removing the pointer after the probe tests the null check; the frame must still be computed
  // from the players.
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
  // The held tick leaves the first frame on the board, so the write count stays at 1; the tick
  // after release sends the new level.
  f.engine->tick();
  EXPECT_EQ(f.board.frame()[0], 100);
  EXPECT_EQ(f.board.framesWritten(), 1u);
  EXPECT_EQ(f.engine->inputLevels[9], 99);  // the input is read whatever the locks
  EXPECT_EQ(toggleHold(*f.engine), 0);
  f.engine->tick();
  EXPECT_EQ(f.board.frame()[0], 250);
}

TEST(OutputStage, GrandMasterScalesThePlayersButNotTheInput) {
  Fixture f;
  f.light(0, 0, 255);  // channel 1 at full from a player
  f.light(0, 1, 200);
  f.light(0, 2, 255);  // channel 3 from a player and, lower, from the input
  data::Level levels[512] = {};
  levels[2] = 100;
  levels[3] = 255;
  f.board.feedInput(levels, 10);
  f.show->livePatch[40] = data::kPatchFull;
  f.show->limits.limit[1] = 90;
  // 50 % is level 128, so 200 becomes (200 * 128 + 127) / 255 = 100 before the limit cuts it to
  // 90. The single feed has freshness 10, enough for all three ticks.
  f.engine->grandMaster = masterLevelOfPercent(50);
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[0], 128);   // full halved
  EXPECT_EQ(f.engine->frame[1], 90);    // 100 after the master, then the limit
  EXPECT_EQ(f.engine->frame[2], 128);   // the player's 128 is above the input's 100
  EXPECT_EQ(f.engine->frame[3], 255);   // input passed through unscaled
  EXPECT_EQ(f.engine->frame[40], 255);  // a fixed-full patch is no player level
  f.engine->grandMaster = 0;
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[0], 0);
  // With the players scaled to 0, the input's 100 is now the higher level.
  EXPECT_EQ(f.engine->frame[2], 100);
  EXPECT_EQ(f.engine->frame[3], 255);
  f.engine->grandMaster = 255;
  f.engine->tick();
  EXPECT_EQ(f.engine->frame[0], 255);
  EXPECT_EQ(f.engine->frame[1], 90);
}

TEST(OutputStage, MasterPercentagesRoundTrip) {
  struct Row {
    int percent;
    int level;
  };
  const Row rows[] = {{0, 0}, {1, 3}, {50, 128}, {99, 252}, {100, 255}, {-5, 0}, {140, 255}};
  for (const Row& r : rows) EXPECT_EQ(masterLevelOfPercent(r.percent), r.level) << r.percent;
  // One percent spans 2.55 levels, so no two percentages share a level and rounding leads back to
  // the start: 99 gives 252, and 252 gives 99.
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(masterPercent(masterLevelOfPercent(p)), p);
  EXPECT_EQ(scaleByMaster(255, 128), 128);
  EXPECT_EQ(scaleByMaster(200, 255), 200);
  // The rounding keeps the lowest level alive at half: (128 + 127) / 255 = 1.
  EXPECT_EQ(scaleByMaster(1, 128), 1);
}

}  // namespace
}  // namespace dimoria::engine
