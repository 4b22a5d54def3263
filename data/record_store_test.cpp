/*
 * Exercises the store through a whole Show, whose gate and cue buffer it shares. The tests cover
 * range checks, partial writes, the scene queries, a program's way through both buffer halves and
 * the fatal path with its locks released. The chase search needs no store and is tested on a plain
 * array.
 */
#include "data/record_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "data/show.h"

namespace dimoria::data {
namespace {

// Gives each test a freshly opened store, with zeroed pools.
class RecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(show->store.open()); }
  std::unique_ptr<Show> show = std::make_unique<Show>();
  // Bound to a part of *show, so it has to be declared after show.
  RecordStore& store = show->store;
};

TEST_F(RecordStoreTest, SlotOutOfRangeGivesAFreeScene) {
  for (int slot : {2000, -5}) {
    std::int16_t number = 7;
    char name[21] = "x";
    Level levels[300];
    // Values other than the expected ones go in first, so the checks prove that the call overwrote
    // number, name and levels.
    std::memset(levels, 9, sizeof levels);
    EXPECT_EQ(store.getScene(slot, &number, name, levels), 0);
    EXPECT_EQ(number, -1);
    EXPECT_STREQ(name, "");
    for (Level v : levels) ASSERT_EQ(v, 0);
    EXPECT_EQ(store.putScene(slot, &number, nullptr, nullptr), 0);
  }
}

TEST_F(RecordStoreTest, PutWritesOnlyThePresentFields) {
  Scene s{};
  s.number = 12;
  std::strcpy(s.name, "opening");
  std::memset(s.levels, 200, sizeof s.levels);
  ASSERT_EQ(store.putSceneRecord(3, s), 1);
  const std::int16_t number = 13;
  // With name and levels null, only the number may change; the record read back must still hold
  // the name and levels put before.
  ASSERT_EQ(store.putScene(3, &number, nullptr, nullptr), 1);
  Scene back{};
  ASSERT_EQ(store.getSceneRecord(3, &back), 1);
  EXPECT_EQ(std::int16_t{back.number}, 13);
  EXPECT_STREQ(back.name, "opening");
  EXPECT_EQ(back.levels[299], 200);
  store.clearScene(3);
  store.clearScene(2000);  // ignored
  ASSERT_EQ(store.getSceneRecord(3, &back), 1);
  EXPECT_EQ(std::int16_t{back.number}, -1);
  EXPECT_EQ(back.levels[0], 0);
  // The store lock must be back at 0 after the calls above, or the tick would stop doing level
  // work.
  EXPECT_EQ(store.storeLock.load(), 0);
}

TEST_F(RecordStoreTest, SceneQueries) {
  // Opening leaves every scene with number 0, which countScenesFrom(0) would count, so all slots
  // are freed first.
  for (int slot = 0; slot < kSceneSlots; ++slot) store.clearScene(slot);
  int smallest = 0;
  EXPECT_EQ(store.countScenesFrom(0, &smallest), 0);
  EXPECT_EQ(smallest, 10000);
  EXPECT_EQ(store.findSceneByNumber(-1), -1);  // every slot holds -1
  const std::int16_t a = 50, b = 20;
  store.putScene(900, &a, nullptr, nullptr);
  store.putScene(40, &a, nullptr, nullptr);
  store.putScene(41, &b, nullptr, nullptr);
  EXPECT_EQ(store.findSceneByNumber(50), 40);  // the lower slot wins
  EXPECT_EQ(store.findSceneByNumber(51), -1);
  // Of the numbers 50, 50 and 20, only the two 50s reach 21; from 0 on all three count and 20
  // becomes the smallest.
  EXPECT_EQ(store.countScenesFrom(21, &smallest), 2);
  EXPECT_EQ(smallest, 50);
  EXPECT_EQ(store.countScenesFrom(0, &smallest), 3);
  EXPECT_EQ(smallest, 20);
}

TEST_F(RecordStoreTest, ProgramsRoundTripThroughTheBuffer) {
  CueProgram& half0 = show->cueBuffer.halves[0];
  std::memset(static_cast<void*>(&half0), 0, sizeof half0);
  // 250 lines end the program in the middle of its third block, so counting has to cross two block
  // borders and then stop inside a block.
  for (int i = 0; i < 250; ++i) {
    half0.lines[i].type = CueBlank;
    half0.lines[i].startTime = i;
  }
  half0.lines[120].type = CueScene;
  // Only slotC names the scene, so the search must look past the first two slots. The -1 in them
  // would also match a search for slot -1 if that were not turned away beforehand.
  half0.lines[120].body.scene.slotA = -1;
  half0.lines[120].body.scene.slotB = -1;
  half0.lines[120].body.scene.slotC = 77;
  half0.lines[300].type = CueScene;  // beyond the program's end
  half0.lines[300].body.scene.slotA = 78;
  ASSERT_EQ(store.storeProgram(4), 1);
  EXPECT_EQ(store.countProgramLines(4), 250);
  EXPECT_EQ(store.findSceneInProgram(4, 77), 120);
  EXPECT_EQ(store.findSceneInProgram(4, 78), -1);
  EXPECT_EQ(store.findSceneInProgram(4, -1), -1);
  EXPECT_EQ(store.findSceneInProgram(16, 77), -1);

  ASSERT_EQ(store.loadProgram(4, 1), 1);
  EXPECT_EQ(std::memcmp(&show->cueBuffer.halves[1], &half0, sizeof half0), 0);
  EXPECT_EQ(store.loadProgram(4, 2), 0);
  EXPECT_EQ(store.loadProgram(-1, 0), 0);
  EXPECT_EQ(store.storeProgram(16), 0);
  EXPECT_EQ(store.countProgramLines(5), 0);  // zeroed blocks: type 0 first

  // The tick's look at one stored line: the line itself, in every block.
  for (int i : {0, 99, 100, 120, 249, 300, 499}) {
    const CueLine* line = store.cueLineInTick(4, i);
    ASSERT_NE(line, nullptr) << i;
    EXPECT_EQ(std::memcmp(line, &half0.lines[i], sizeof *line), 0) << i;
  }
  for (auto [p, i] : {std::pair{4, 500}, {4, -1}, {16, 0}, {-1, 0}}) {
    EXPECT_EQ(store.cueLineInTick(p, i), nullptr) << p << " " << i;
  }
}

// The fatal path of an unmappable cue block: the handler runs after the
// locked section, so the shut-down it leads to can take the engine mutex.
TEST_F(RecordStoreTest, CueMappingFailureCallsTheHandlerWithTheMutexFree) {
  struct Fatal {
    std::string message;
  };
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { store.loadProgram(0, 0); }, "EMSのﾏｯﾋﾟﾝｸﾞ(get CUE)に失敗しました"},
      {[&] { store.storeProgram(3); }, "EMSのﾏｯﾋﾟﾝｸﾞ(put CUE)に失敗しました"},
      {[&] { store.countProgramLines(15); }, "EMSのﾏｯﾋﾟﾝｸﾞ(map CUE)に失敗しました"},
      {[&] { store.findSceneInProgram(2, 5); }, "EMSのﾏｯﾋﾟﾝｸﾞ(map CUE)に失敗しました"},
  };
  bool gateFree = false;
  // Neither 0 nor 1, so a handler that never ran cannot pass for a released store lock.
  std::int16_t lockInHandler = -1;
  store.setFatalHandler([&](const char* message) {
    // Another thread, as the tick would, must get the mutex.
    gateFree = std::async(std::launch::async, [&] {
                 if (!show->gate.try_lock()) return false;
                 show->gate.unlock();
                 return true;
               }).get();
    lockInHandler = store.storeLock.load();
    // Throwing leaves fail() before its abort and brings control back to the test, carrying the
    // message along.
    throw Fatal{message};
  });
  // Without pools every mapCueBlock call returns null, so each of the four cue operations takes
  // its fatal path on the first block.
  ASSERT_TRUE(store.release());
  for (const Case& c : cases) {
    gateFree = false;
    lockInHandler = -1;
    try {
      c.call();
      ADD_FAILURE() << "no fatal path for " << c.message;
    } catch (const Fatal& fatal) {
      EXPECT_EQ(fatal.message, c.message);
    }
    EXPECT_TRUE(gateFree) << c.message;
    EXPECT_EQ(lockInHandler, 0) << c.message;
  }
}

TEST(RecordStoreChases, FindsOnlyPlayedSteps) {
  auto chases = std::make_unique<Chase[]>(kChases);
  for (int c = 0; c < kChases; ++c) {
    chases[c].stepCount = 0;
    for (auto& s : chases[c].steps) s = -1;
  }
  chases[5].stepCount = 2;
  chases[5].steps[0] = 10;
  // Index 2 is outside a step count of 2, so the search for 11 must pass over chase 5 and end at
  // chase 9, where a count of 3 includes that index.
  chases[5].steps[2] = 11;  // not played
  chases[9].stepCount = 3;
  chases[9].steps[2] = 11;
  EXPECT_EQ(findSceneInChases(chases.get(), 10), 5);
  EXPECT_EQ(findSceneInChases(chases.get(), 11), 9);
  // Unused steps hold -1 here, yet a search for -1 must find nothing.
  EXPECT_EQ(findSceneInChases(chases.get(), -1), -1);
}

}  // namespace
}  // namespace dimoria::data
