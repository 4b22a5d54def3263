/*
 * Checks initialiseAllData and clearProgram by the bytes that end up on disk. The fixture gives
 * each test a Show with an opened store and a DataFiles working in a fresh temporary directory. A
 * test alters the show in memory, runs the function, and reads the DMRDATA files back raw.
 * EmptyShow builds the expected images from plain offsets, without the program's record types, so
 * a shifted field shows up as a byte difference. After clearProgram the test calls saveProgram
 * before it compares files.
 */
#include "disk/data_init.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "data/cue_line.h"
#include "platform/system/sim_clock.h"

namespace dimoria::disk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using namespace dimoria::data;

// A file that cannot be opened gives an empty vector, which equals none of the expected images.
Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Copies the value in host byte order with memcpy because many offsets are odd, such as 21 or 323.
// Callers name T explicitly: a plain literal would deduce int and overwrite four bytes instead of
// two. The offset is not checked, so it must leave room for the value.
template <typename T>
void put(Bytes& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The ten files of the empty show, built byte by byte.
struct EmptyShow {
  Bytes env = Bytes(342, 0);
  Bytes scn = Bytes(646000, 0);
  Bytes chs = Bytes(24400, 0);
  Bytes cue = Bytes(152000, 0);
  Bytes cux = Bytes(16000, 0);
  Bytes tpr = Bytes(3328, 0);
  Bytes din = Bytes(640, 0);
  Bytes atr = Bytes(512, 0);
  Bytes pat = Bytes(1045, 0);
  Bytes lmt = Bytes(512, 255);

  EmptyShow() {
    std::memcpy(env.data(), "1.15", 4);
    put<std::int16_t>(env, 21, 1);
    std::memcpy(env.data() + 27, "no name", 7);
    for (int i = 0; i < 8; ++i) {
      put<std::int16_t>(env, 48 + 2 * i, 10);
      put<std::int16_t>(env, 64 + 2 * i, 3);
    }
    // Scene records are 323 bytes, and 2000 of them fill the 646000. The -1 matters because zero
    // would be a findable scene number; the reload test looks up scene 0 and expects none.
    for (int s = 0; s < 2000; ++s) put<std::int16_t>(scn, s * 323, -1);
    for (int c = 0; c < 200; ++c) {
      // The 50 steps end the 122-byte chase record exactly: 22 + 2 * 50 = 122.
      for (int k = 0; k < 50; ++k) put<std::int16_t>(chs, c * 122 + 22 + 2 * k, -1);
    }
    for (int p = 0; p < 16; ++p) {
      // One program is 500 lines of 19 bytes, 9500 in all. Only its first line gets type 1; the
      // others stay 0, so the program counts as one line long.
      put<std::int16_t>(cue, p * 9500, 1);
      for (int i = 0; i < 500; ++i) put<std::uint16_t>(cux, p * 1000 + 2 * i, (i + 1) * 10);
    }
    for (int t = 0; t < 128; ++t) {
      put<std::int16_t>(tpr, t * 26, -1);
      put<std::int16_t>(tpr, t * 26 + 6, -1);
    }
    for (int c = 0; c < 32; ++c) put<std::int16_t>(din, c * 20, -1);
    // The table starts at byte 21 and runs to the end, 21 + 2 * 512 = 1045. Entries 0 to 299 map
    // to themselves; from 300, at byte 621, they are -1.
    for (int i = 0; i < 512; ++i) put<std::int16_t>(pat, 21 + 2 * i, i < 300 ? i : -1);
  }
};

class DataInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir = fs::temp_directory_path() / ("dimoria_init_" + std::to_string(random()));
    fs::create_directories(dir);
    // If the store does not open, the test body is skipped and files stays null, but TearDown
    // still removes the directory.
    ASSERT_TRUE(show->store.open());
    files = std::make_unique<DataFiles>(*show, clock, dir.string());
  }
  void TearDown() override { fs::remove_all(dir); }
  Bytes file(const char* ext) { return readBytes(dir / (std::string("DMRDATA.") + ext)); }

  fs::path dir;
  std::unique_ptr<Show> show = std::make_unique<Show>();
  platform::SimClock clock;
  // Created in SetUp, once the directory is known. Declared last, so it is destroyed before the
  // show and clock it was constructed with.
  std::unique_ptr<DataFiles> files;
};

TEST_F(DataInitTest, WritesExactlyTheEmptyShowIntoAllTenFiles) {
  // Starts from the opposite value, so the later check proves that initialising switches the
  // buzzer on.
  show->buzzerOn = false;
  initialiseAllData(*show, *files);
  const EmptyShow empty;
  EXPECT_TRUE(file("ENV") == empty.env);
  EXPECT_TRUE(file("SCN") == empty.scn);
  EXPECT_TRUE(file("CHS") == empty.chs);
  EXPECT_TRUE(file("CUE") == empty.cue);
  EXPECT_TRUE(file("CUX") == empty.cux);
  EXPECT_TRUE(file("TPR") == empty.tpr);
  EXPECT_TRUE(file("DIN") == empty.din);
  EXPECT_TRUE(file("ATR") == empty.atr);
  EXPECT_TRUE(file("PAT") == empty.pat);
  EXPECT_TRUE(file("LMT") == empty.lmt);
  EXPECT_TRUE(show->buzzerOn);
  EXPECT_EQ(show->livePatch[0], 0);
  EXPECT_EQ(show->livePatch[299], 299);
  EXPECT_EQ(show->livePatch[300], -1);
  EXPECT_EQ(show->store.countProgramLines(11), 1);

  // The empty show loads back as it was written.
  auto again = std::make_unique<Show>();
  // A second Show starts without the first one's contents, so what it holds afterwards came from
  // the files.
  ASSERT_TRUE(again->store.open());
  DataFiles reload(*again, clock, dir.string());
  ASSERT_EQ(reload.loadAll(), 1) << reload.lastError();
  EXPECT_STREQ(again->settings.dataSetName, "no name");
  EXPECT_EQ(again->store.findSceneByNumber(0), -1);
}

// Plants marker values in the show before initialising and looks for them in the files, to tell
// fields that are reset from fields that are carried over.
TEST_F(DataInitTest, KeepsWhatTheEmptyShowDoesNotSet) {
  std::memset(show->patch.reserved, 0x77, sizeof show->patch.reserved);
  for (int i = 0; i < 512; ++i) show->attributes.attribute[i] = 1;
  ProgramRun run{4, 9, 0x1234, 1};
  show->settings.programRuns[2] = run;
  CueProgram& half0 = show->cueBuffer.halves[0];
  std::memset(static_cast<void*>(&half0), 0x5C, sizeof half0);
  // The marked buffer has to be in the store before initialising, since the CUE bytes checked
  // below are expected to come from program 0 there.
  show->store.storeProgram(0);
  initialiseAllData(*show, *files);
  const Bytes pat = file("PAT");
  for (int i = 0; i < 21; ++i) EXPECT_EQ(pat[i], 0x77) << i;
  const Bytes atr = file("ATR");
  // Only the first 300 attributes are reset to 0; the remaining 212 keep the 1 set above.
  for (int i = 0; i < 512; ++i) ASSERT_EQ(atr[i], i < 300 ? 0 : 1) << i;
  const Bytes env = file("ENV");
  ProgramRun stored;
  // Run records are 8 bytes from offset 82, so index 2 starts at 82 + 16 = 98.
  std::memcpy(&stored, env.data() + 82 + 2 * 8, sizeof stored);
  EXPECT_EQ(std::int16_t{stored.endLine}, 9);
  EXPECT_EQ(std::int16_t{stored.reserved}, 0x1234);
  // Cleared lines keep their body bytes.
  const Bytes cue = file("CUE");
  EXPECT_EQ(cue[0], 1);
  EXPECT_EQ(cue[1], 0);
  EXPECT_EQ(cue[8], 0x5C);
  EXPECT_EQ(cue[19 + 0], 0);
  EXPECT_EQ(cue[19 + 6], 0);  // stateFlags cleared
  EXPECT_EQ(cue[19 + 18], 0x5C);
}

TEST_F(DataInitTest, ErasingProgramTwelveChangesOnlyItsBytes) {
  initialiseAllData(*show, *files);
  // Fill every program with lines and numbers, then save them.
  std::mt19937 random(12);
  for (int p = 0; p < kPrograms; ++p) {
    CueProgram& half0 = show->cueBuffer.halves[0];
    auto* bytes = reinterpret_cast<unsigned char*>(&half0);
    for (std::size_t i = 0; i < sizeof half0; ++i) bytes[i] = static_cast<unsigned char>(random());
    // Random types could make lines look empty. With one non-empty type throughout, each program
    // counts 500 lines, which the last check relies on for program index 10.
    for (auto& line : half0.lines) line.type = CueComment;
    show->store.storeProgram(p);
    for (auto& n : show->cueNumbers.numbers[p]) n = static_cast<std::uint16_t>(random());
  }
  files->saveAllPrograms();
  const Bytes cueBefore = file("CUE");
  const Bytes cuxBefore = file("CUX");

  // Programs are indexed from zero, so program twelve is 11. Its CUE bytes are 11 * 9500 = 104500
  // to 113999, and its CUX bytes 11 * 1000 = 11000 to 11999; the loops below skip just those
  // ranges.
  data::clearProgram(*show, 11);
  files->saveProgram(11);
  const Bytes cueAfter = file("CUE");
  const Bytes cuxAfter = file("CUX");
  ASSERT_EQ(cueAfter.size(), 152000u);
  ASSERT_EQ(cuxAfter.size(), 16000u);
  for (std::size_t i = 0; i < cueAfter.size(); ++i) {
    if (i < 104500 || i > 113999) {
      ASSERT_EQ(cueAfter[i], cueBefore[i]) << i;
    }
  }
  for (std::size_t i = 0; i < cuxAfter.size(); ++i) {
    if (i < 11000 || i > 11999) {
      ASSERT_EQ(cuxAfter[i], cuxBefore[i]) << i;
    }
  }
  // Program 12 is one blank cue at 00:00:00.0 numbered 1.
  EXPECT_EQ(show->store.countProgramLines(11), 1);
  // Half 0 still holds the random lines of the last program filled, so program 11 must be loaded
  // into it before its first line is examined.
  ASSERT_EQ(show->store.loadProgram(11, 0), 1);
  const CueLine& first = show->cueBuffer.halves[0].lines[0];
  EXPECT_EQ(std::int16_t{first.type}, CueBlank);
  EXPECT_EQ(std::int32_t{first.startTime}, 0);
  EXPECT_EQ(cueNumberText(show->cueNumbers, 11, 0), "   1. ");
  EXPECT_EQ(show->cueNumbers.numbers[11][499], 5000);
  EXPECT_EQ(cueAfter[104500], 1);
  EXPECT_EQ(cueAfter[104500 + 19], 0);

  data::clearProgram(*show, 16);  // out of range: nothing
  data::clearProgram(*show, -1);
  EXPECT_EQ(show->store.countProgramLines(10), 500);
}

}  // namespace
}  // namespace dimoria::disk
