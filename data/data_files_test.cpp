/*
 * Checks that the show's ten data files survive saving, loading, damage and interruption byte for
 * byte. The usual path is to fill a Show from a seeded generator, save it through one Session,
 * alter files or inject a fault, then load through a second Session that shares nothing with the
 * first but the directory and the clock. Scenes and programs reach the files through the show's
 * store, so a test must put a record there before it saves it. Expected offsets are written out as
 * numbers, which pins the file layout as well as the behaviour.
 */
#include "data/data_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/cue_line.h"
#include "platform/system/critical_error.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"
#include "platform/system/sim_clock.h"
#include "platform/text/sjis.h"

namespace dimoria::data {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Indexed in parallel with kSizes. Some tests use the positions as bare numbers (1 SCN, 2 CHS, 4
// CUX, 9 LMT), so a changed order breaks them.
const char* const kExtensions[] = {"ENV", "SCN", "CHS", "CUE", "CUX",
                                   "TPR", "DIN", "ATR", "PAT", "LMT"};
// Written out rather than taken from the header, so a changed constant there makes a test fail.
// SCN is 2000 slots of 323 bytes, CUE 16 programs of 500 lines of 19 bytes, CUX 16 times 500
// two-byte numbers.
const std::size_t kSizes[] = {342, 646000, 24400, 152000, 16000, 3328, 640, 512, 1045, 512};

// The random suffix keeps parallel runs apart. The caller has to remove the directory.
fs::path makeTempDir(const char* tag) {
  std::random_device random;
  fs::path dir = fs::temp_directory_path() / (std::string(tag) + std::to_string(random()));
  fs::create_directories(dir);
  return dir;
}

// A file that is missing or cannot be opened gives an empty vector, the same as an empty file.
// Where that difference matters, the tests ask fs::exists as well.
Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content, so shorter bytes leave no tail of the old file behind.
void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The first byte that differs outside [from, to), or -1.
long firstChangeOutside(const Bytes& before, const Bytes& after, std::size_t from, std::size_t to) {
  // A changed length counts as a change even when it lies inside [from, to): sizes 10 and 12 give
  // 10. It also keeps the loop below within both vectors.
  if (before.size() != after.size())
    return static_cast<long>(std::min(before.size(), after.size()));
  for (std::size_t i = 0; i < after.size(); ++i) {
    if ((i < from || i >= to) && after[i] != before[i]) return static_cast<long>(i);
  }
  return -1;
}

// Takes the low byte of one generator value per byte of the table, so a seed gives the same
// contents on each run. An array argument binds by reference as an array, not as a pointer, and
// sizeof(T) then covers the whole table. T must be plain data, since its bytes are overwritten
// directly.
template <typename T>
void fillRandom(T& table, std::mt19937& random) {
  auto* bytes = reinterpret_cast<unsigned char*>(&table);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(random());
}

// A run-range view standing in for the players.
class FakeRuns : public RunRanges {
 public:
  // The index is not checked here; p must be within 0 to kPrograms - 1.
  ProgramRun runRange(int p) const override { return runs[p]; }
  void setRunRange(int p, const ProgramRun& r) override { runs[p] = r; }
  ProgramRun runs[kPrograms] = {};
};

// One run of the program over a data directory: a fresh show and the DataFiles that works on it.
// Two Sessions on one directory act as a program and its next start.
struct Session {
  explicit Session(const fs::path& dir, platform::Clock& clock)
      : show(std::make_unique<Show>()), files(*show, clock, dir.string()) {
    // The store is opened here, before a test puts scenes or programs into it. EXPECT is used
    // because the ASSERT macros return from the function, which a constructor does not allow.
    EXPECT_TRUE(show->store.open());
  }
  // Must stay declared before files: members are built in this order, and files is constructed
  // with a reference to *show. Destruction runs the other way, so files goes first.
  std::unique_ptr<Show> show;
  DataFiles files;
};

// Gives each test its own empty directory and clock, since the test framework builds a new fixture
// object for each test. Sessions are local to a test body and so are gone before TearDown removes
// the directory.
class DataFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(dir); }

  // The upper-case name as a new file gets it. It does not search for other letter cases, which
  // the test of renamed files relies on.
  fs::path file(const char* extension) const { return dir / (std::string("DMRDATA.") + extension); }

  // A show with every table filled with varied bytes, version "1.15".
  void fillShow(Show& show, unsigned seed) {
    std::mt19937 random(seed);
    fillRandom(show.settings, random);
    // The random bytes are cleared first so that the field holds the text followed by zeros. With
    // the current version a later load converts nothing, and files can be compared byte for byte.
    std::memset(show.settings.version, 0, sizeof show.settings.version);
    std::strcpy(show.settings.version, "1.15");
    show.settings.buzzer = 0;
    fillRandom(show.chases, random);
    fillRandom(show.timers, random);
    fillRandom(show.contacts, random);
    fillRandom(show.attributes, random);
    fillRandom(show.patch, random);
    fillRandom(show.limits, random);
    for (int p = 0; p < kPrograms; ++p) {
      for (int i = 0; i < kProgramLines; ++i) {
        show.cueNumbers.numbers[p][i] = static_cast<std::uint16_t>(random());
      }
    }
    for (int slot = 0; slot < kSceneSlots; ++slot) {
      Scene s;
      fillRandom(s, random);
      show.store.putSceneRecord(slot, s);
    }
    for (int p = 0; p < kPrograms; ++p) {
      // storeProgram takes its lines from half 0 of the cue buffer, so each program is built there
      // first. Afterwards half 0 still holds the last one, program 15.
      fillRandom(show.cueBuffer.halves[0], random);
      show.store.storeProgram(p);
    }
  }

  // Nine calls write ten files, because saveAllPrograms covers both CUE and CUX. The results are
  // dropped on purpose: the same helper runs in read-only mode and inside a replacement, where the
  // caller checks the outcome.
  void saveEverything(DataFiles& files) {
    files.saveSettings();
    files.saveAllScenes();
    files.saveChases();
    files.saveAllPrograms();
    files.saveTimers();
    files.saveContacts();
    files.savePatch();
    files.saveAttributes();
    files.saveLimits();
  }

  // The contents in the order of kExtensions. A missing file shows up as an empty entry.
  std::vector<Bytes> snapshot(const fs::path& from) const {
    std::vector<Bytes> all;
    for (const char* ext : kExtensions)
      all.push_back(readBytes(from / (std::string("DMRDATA.") + ext)));
    return all;
  }

  // Made when the fixture object is built, before the test body runs.
  fs::path dir = makeTempDir("dimoria_df_");
  platform::SimClock clock{platform::CivilTime{2024, 5, 6, 7, 8, 9}};
};

TEST_F(DataFilesTest, WriteReloadAndCompareBytes) {
  Session first(dir, clock);
  fillShow(*first.show, 1);
  saveEverything(first.files);
  const auto written = snapshot(dir);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(written[k].size(), kSizes[k]) << kExtensions[k];

  Session second(dir, clock);
  ASSERT_EQ(second.files.loadAll(), 1) << second.files.lastError();
  EXPECT_EQ(snapshot(dir), written);  // loading a current data set writes nothing

  // Saving the loaded show into a second directory closes the circle: a byte that the load dropped
  // or altered would differ here, even if no table comparison looks at it.
  const fs::path again = makeTempDir("dimoria_df2_");
  DataFiles copy(*second.show, clock, again.string());
  saveEverything(copy);
  const auto rewritten = snapshot(again);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_TRUE(rewritten[k] == written[k]) << kExtensions[k];
  fs::remove_all(again);

  // fillShow stored buzzer 0, and the load must carry that over to the separate flag.
  EXPECT_FALSE(second.show->buzzerOn);
  // livePatch is not saved as a table of its own here; the load has to fill it from the patch just
  // read.
  EXPECT_EQ(std::memcmp(second.show->livePatch, second.show->patch.patch, 1024), 0);
  EXPECT_EQ(std::memcmp(second.show->chases, first.show->chases, sizeof(first.show->chases)), 0);
}

TEST_F(DataFilesTest, SavingSceneFiveRewritesOnlyItsBytes) {
  Session s(dir, clock);
  fillShow(*s.show, 2);
  saveEverything(s.files);
  const Bytes before = readBytes(file("SCN"));
  Scene scene;
  std::mt19937 random(99);
  fillRandom(scene, random);
  // saveScene writes what the store holds, so the new record goes there first.
  ASSERT_EQ(s.show->store.putSceneRecord(5, scene), 1);
  ASSERT_EQ(s.files.saveScene(5), 1);
  const Bytes after = readBytes(file("SCN"));
  // A scene record is 323 bytes, so slot 5 starts at 5 * 323 = 1615 and slot 6 at 1938.
  EXPECT_EQ(firstChangeOutside(before, after, 1615, 1938), -1);
  EXPECT_EQ(std::memcmp(after.data() + 1615, &scene, sizeof scene), 0);

  // Slots run from 0 to 1999; 2000 and -1 are the nearest values outside.
  EXPECT_EQ(s.files.saveScene(2000), 0);
  EXPECT_EQ(s.files.saveScene(-1), 0);
  fs::remove(file("SCN"));
  EXPECT_EQ(s.files.saveScene(5), 0);  // needs the file; does not create it
  EXPECT_FALSE(fs::exists(file("SCN")));
}

TEST_F(DataFilesTest, SavingOneProgramRewritesOnlyItsBytes) {
  Session s(dir, clock);
  fillShow(*s.show, 3);
  saveEverything(s.files);
  const Bytes cueBefore = readBytes(file("CUE"));
  const Bytes cuxBefore = readBytes(file("CUX"));
  std::mt19937 random(5);
  fillRandom(s.show->cueBuffer.halves[0], random);
  // Without this step the save would write the old lines, since it works from the store and not
  // from the edit in half 0.
  s.show->store.storeProgram(7);
  for (auto& n : s.show->cueNumbers.numbers[7]) n = 4242;
  s.show->cueNumbers.numbers[8][0] = 1;  // not saved by saveProgram(7)
  s.files.saveProgram(7);
  s.files.saveProgram(16);  // out of range: nothing
  const Bytes cueAfter = readBytes(file("CUE"));
  const Bytes cuxAfter = readBytes(file("CUX"));
  // A program takes 500 lines of 19 bytes, 9500 in all, so program 7 covers bytes 66500 to 75999.
  EXPECT_EQ(firstChangeOutside(cueBefore, cueAfter, 7 * 9500, 8 * 9500), -1);
  EXPECT_EQ(std::memcmp(cueAfter.data() + 7 * 9500, &s.show->cueBuffer.halves[0], 9500), 0);
  // 500 two-byte numbers make 1000 bytes per program. The edit to program 8 would show at byte
  // 8000.
  EXPECT_EQ(firstChangeOutside(cuxBefore, cuxAfter, 7000, 8000), -1);
  EXPECT_EQ(std::memcmp(cuxAfter.data() + 7000, s.show->cueNumbers.numbers[7], 1000), 0);
}

// CUE and CUX of one program are one replacement: a save that fails leaves
// both old, and one killed between the two renames is finished whole by the
// next start.
TEST_F(DataFilesTest, SavingOneProgramReplacesCueAndCuxTogether) {
  Session s(dir, clock);
  fillShow(*s.show, 4);
  saveEverything(s.files);
  const Bytes cueBefore = readBytes(file("CUE"));
  const Bytes cuxBefore = readBytes(file("CUX"));
  std::mt19937 random(6);
  fillRandom(s.show->cueBuffer.halves[0], random);
  s.show->store.storeProgram(2);
  for (auto& n : s.show->cueNumbers.numbers[2]) n = 777;

  // The fault strikes after the temporary file is written and before any rename, and it stays on
  // until it is switched off again.
  s.files.files().setFailAfterTempWrite(true);
  EXPECT_FALSE(s.files.saveProgram(2));
  s.files.files().setFailAfterTempWrite(false);
  EXPECT_TRUE(readBytes(file("CUE")) == cueBefore);
  EXPECT_TRUE(readBytes(file("CUX")) == cuxBefore);

  // Stops after the first of the two renames, which is the state a killed process would leave: one
  // new file beside one old one.
  s.files.files().setStopAfterRenames(1);
  EXPECT_FALSE(s.files.saveProgram(2));
  // Either file may be renamed first, so the check accepts a change in the one or the other.
  EXPECT_TRUE(readBytes(file("CUE")) != cueBefore || readBytes(file("CUX")) != cuxBefore);
  // The missing rename is completed rather than the finished one undone, so both files now hold
  // the new program.
  s.files.recoverInterruptedSaves();
  const Bytes cueAfter = readBytes(file("CUE"));
  const Bytes cuxAfter = readBytes(file("CUX"));
  // Program 2 covers bytes 19000 to 28499 of CUE and 2000 to 2999 of CUX. The rest must come
  // through the replacement unchanged.
  EXPECT_EQ(firstChangeOutside(cueBefore, cueAfter, 2 * 9500, 3 * 9500), -1);
  EXPECT_EQ(std::memcmp(cueAfter.data() + 2 * 9500, &s.show->cueBuffer.halves[0], 9500), 0);
  EXPECT_EQ(firstChangeOutside(cuxBefore, cuxAfter, 2000, 3000), -1);
  EXPECT_EQ(std::memcmp(cuxAfter.data() + 2000, s.show->cueNumbers.numbers[2], 1000), 0);
}

TEST_F(DataFilesTest, MissingLimitsAreFullAndTheFileIsCreated) {
  Session s(dir, clock);
  fillShow(*s.show, 4);
  saveEverything(s.files);
  fs::remove(file("LMT"));
  Session t(dir, clock);
  // A value that is neither 255 nor zero shows that the load really sets the defaults and does not
  // just leave the table alone.
  std::memset(&t.show->limits, 7, sizeof t.show->limits);
  ASSERT_EQ(t.files.loadAll(), 1) << t.files.lastError();
  for (auto v : t.show->limits.limit) ASSERT_EQ(v, 255);
  EXPECT_EQ(readBytes(file("LMT")), Bytes(512, 255));
}

TEST_F(DataFilesTest, MissingCueNumbersAreTheDefaultsAndTheFileIsCreated) {
  Session s(dir, clock);
  fillShow(*s.show, 5);
  saveEverything(s.files);
  fs::remove(file("CUX"));
  Session t(dir, clock);
  ASSERT_EQ(t.files.loadAll(), 1) << t.files.lastError();
  for (int p = 0; p < kPrograms; ++p) {
    for (int i = 0; i < kProgramLines; ++i) {
      // Line index 0 gets number 10 and index 499 gets 5000.
      ASSERT_EQ(t.show->cueNumbers.numbers[p][i], (i + 1) * 10) << p << "/" << i;
    }
  }
  const Bytes cux = readBytes(file("CUX"));
  ASSERT_EQ(cux.size(), 16000u);
  // The table in memory and the file share one layout, so a single comparison covers all 8000
  // numbers.
  EXPECT_EQ(std::memcmp(cux.data(), t.show->cueNumbers.numbers, 16000), 0);
}

TEST_F(DataFilesTest, OldVersionsAreRelabelledAndBefore107LoseMmcDevices) {
  const struct {
    const char* version;
    bool cleared;
  } cases[] = {{"1.00", true},  {"0.99", true},  {"1.06z", true}, {"1.07", false},
               {"1.10", false}, {"1.15", false}, {"2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    {
      Session s(dir, clock);
      fillShow(*s.show, 6);
      std::memset(s.show->settings.version, 0, sizeof s.show->settings.version);
      std::strcpy(s.show->settings.version, c.version);
      CueProgram& program = s.show->cueBuffer.halves[0];
      std::memset(static_cast<void*>(&program), 0, sizeof program);
      // Index 4 is a comment and index 7 lies behind the empty line that ends the program. Both
      // get a 9 in the same byte as the real MMC lines, to show that the conversion looks at the
      // line type and stops at the end.
      const std::int16_t types[] = {CueMmcStop, CueMmcDeferredPlay, CueMmcLocate, CueMmcPlay,
                                    CueComment, CueMmcPlay,         CueEmpty,     CueMmcStop};
      for (int i = 0; i < 8; ++i) {
        program.lines[i].type = types[i];
        program.lines[i].body.mmc.deviceId = 9;  // byte 12 of the line
      }
      s.show->store.storeProgram(3);
      saveEverything(s.files);
    }
    Session t(dir, clock);
    ASSERT_EQ(t.files.loadAll(), 1) << t.files.lastError();
    EXPECT_STREQ(t.show->settings.version, "1.15");
    // ENV starts with the zero-terminated version text, so the load must have written the new
    // label back to the file. The vector read here lives until the end of the statement, long
    // enough for the string to be copied.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(readBytes(file("ENV")).data())), "1.15");
    const Bytes cue = readBytes(file("CUE"));
    ASSERT_EQ(t.show->store.loadProgram(3, 0), 1);
    const CueProgram& loaded = t.show->cueBuffer.halves[0];
    for (int i = 0; i < 8; ++i) {
      const bool mmcInProgram = i < 6 && i != 4;
      const int expected = c.cleared && mmcInProgram ? 0 : 9;
      EXPECT_EQ(loaded.lines[i].body.mmc.deviceId, expected) << i;
      EXPECT_EQ(cue[3 * 9500 + i * 19 + 12], expected) << i;
    }
  }
}

TEST_F(DataFilesTest, AReadOnlyLoadConvertsInMemoryAndWritesNothing) {
  {
    Session s(dir, clock);
    fillShow(*s.show, 11);
    std::memset(s.show->settings.version, 0, sizeof s.show->settings.version);
    std::strcpy(s.show->settings.version, "1.00");
    CueProgram& program = s.show->cueBuffer.halves[0];
    std::memset(static_cast<void*>(&program), 0, sizeof program);
    program.lines[0].type = CueMmcPlay;
    program.lines[0].body.mmc.deviceId = 9;
    s.show->store.storeProgram(2);
    saveEverything(s.files);
  }
  // Without these two files a normal load would create them with defaults, which gives the
  // read-only load one more reason to write.
  fs::remove(file("LMT"));
  fs::remove(file("CUX"));
  const auto before = snapshot(dir);
  std::vector<fs::file_time_type> times;
  // The times are compared as a list later, so this relies on both walks through the directory
  // giving the entries in the same order.
  for (const auto& entry : fs::directory_iterator(dir)) times.push_back(entry.last_write_time());

  Session t(dir, clock);
  // Has to come before loadAll, because the load itself saves when it converts an old version or
  // finds LMT or CUX missing.
  t.files.setReadOnly(true);
  ASSERT_EQ(t.files.loadAll(), 1) << t.files.lastError();
  EXPECT_STREQ(t.show->settings.version, "1.15");
  for (auto v : t.show->limits.limit) ASSERT_EQ(v, 255);
  // The last line of the last program: (499 + 1) * 10.
  EXPECT_EQ(t.show->cueNumbers.numbers[15][499], 5000);
  ASSERT_EQ(t.show->store.loadProgram(2, 0), 1);
  EXPECT_EQ(t.show->cueBuffer.halves[0].lines[0].body.mmc.deviceId, 0);
  // Saves of every kind leave the directory as it was.
  saveEverything(t.files);
  t.files.saveProgram(2);
  EXPECT_EQ(t.files.saveScene(5), 0);
  EXPECT_EQ(snapshot(dir), before);
  // The snapshots cannot tell an absent file from an empty one, so absence is checked on its own.
  EXPECT_FALSE(fs::exists(file("LMT")));
  EXPECT_FALSE(fs::exists(file("CUX")));
  std::vector<fs::file_time_type> after;
  for (const auto& entry : fs::directory_iterator(dir)) after.push_back(entry.last_write_time());
  EXPECT_EQ(after, times);
}

TEST_F(DataFilesTest, MissingTimersFailTheLoadAndLaterTablesKeepTheirValues) {
  Session s(dir, clock);
  fillShow(*s.show, 7);
  saveEverything(s.files);
  fs::remove(file("TPR"));
  Session t(dir, clock);
  // Marker values, so that a table the load never reached can be told from one it read.
  std::memset(t.show->contacts, 0x11, sizeof t.show->contacts);
  std::memset(&t.show->limits, 0x22, sizeof t.show->limits);
  EXPECT_EQ(t.files.loadAll(), 0);
  EXPECT_NE(t.files.lastError().find("DMRDATA.TPR"), std::string::npos) << t.files.lastError();
  // ENV to CUE were read ...
  EXPECT_EQ(std::memcmp(t.show->chases, s.show->chases, sizeof s.show->chases), 0);
  // The full 342 bytes match because the version was already current and nothing was converted.
  EXPECT_EQ(std::memcmp(&t.show->settings, &s.show->settings, 342), 0);
  // ... the later ones were not.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(t.show->contacts)[0], 0x11);
  EXPECT_EQ(t.show->limits.limit[0], 0x22);
}

TEST_F(DataFilesTest, EachMissingFileExceptLimitsAndCueNumbersFailsTheLoad) {
  Session s(dir, clock);
  fillShow(*s.show, 8);
  saveEverything(s.files);
  const auto all = snapshot(dir);
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(kExtensions[k]);
    // All ten files are put back in each round, since the round before removed one of them.
    for (std::size_t j = 0; j < 10; ++j) writeBytes(file(kExtensions[j]), all[j]);
    fs::remove(file(kExtensions[k]));
    Session t(dir, clock);
    const bool optional = k == 4 || k == 9;  // CUX, LMT
    EXPECT_EQ(t.files.loadAll(), optional ? 1 : 0);
    // A required file that is missing is not created by the failed load; an optional one is.
    EXPECT_EQ(fs::exists(file(kExtensions[k])), optional);
  }
}

TEST_F(DataFilesTest, InterruptedSaveLeavesTheOldFile) {
  Session s(dir, clock);
  fillShow(*s.show, 9);
  saveEverything(s.files);
  const auto before = snapshot(dir);
  // The tables are changed first, so a save that slipped through would alter the snapshot.
  std::mt19937 random(1);
  fillRandom(s.show->chases, random);
  fillRandom(s.show->limits, random);
  s.files.files().setFailAfterTempWrite(true);
  s.files.saveChases();
  s.files.saveLimits();
  s.files.saveAllScenes();
  // The defaults differ from the random numbers in CUX, so a rename here would show as well.
  s.files.writeDefaultCueNumbers();
  EXPECT_EQ(snapshot(dir), before);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 10u);  // no temporary file left behind
  s.files.files().setFailAfterTempWrite(false);
  // With the fault off, the same object saves normally; the failures left it in no stuck state.
  s.files.saveChases();
  EXPECT_EQ(std::memcmp(readBytes(file("CHS")).data(), s.show->chases, 24400), 0);
}

TEST_F(DataFilesTest, FailedSavesAreLoggedWithTheirCriticalErrorText) {
  Session s(dir, clock);
  fillShow(*s.show, 4);
  saveEverything(s.files);
  platform::LogCapture log;
  ASSERT_FALSE(log.path().empty());
  platform::openLog(log.path());
  s.files.saveChases();  // a save that works leaves no line
  EXPECT_TRUE(log.take(100).empty());

  s.files.files().setFailAfterTempWrite(true);
  s.files.saveChases();
  // The critical-error texts are kept in code page 932, while the log holds UTF-8, so the expected
  // text is converted before the search.
  const std::string writeFault =
      *platform::cp932ToUtf8(platform::criticalErrorText(platform::CriticalWriteFault));
  std::vector<std::string> lines = log.take(1000);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("save failed: " + file("CHS").string() + ": " + writeFault +
                          " (critical error 10)"),
            std::string::npos)
      << lines[0];
  s.files.files().setFailAfterTempWrite(false);

  // A record save into a file that has gone: in place writes create nothing.
  fs::remove(file("SCN"));
  EXPECT_EQ(s.files.saveScene(3), 0);
  s.files.saveProgram(2);  // CUE still there: only its success, no line
  fs::remove(file("CUE"));
  s.files.saveProgram(2);
  lines = log.take(1000);
  // Closed before the count is checked, because a failing ASSERT_EQ leaves the test at once.
  platform::closeLog();
  // One line for SCN and one for CUE. The failed program save is reported once, although it
  // concerns CUX as well.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("save failed: " + file("SCN").string() + ": the file is not there"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("save failed: " + file("CUE").string() + ": the file is not there"),
            std::string::npos)
      << lines[1];
}

TEST_F(DataFilesTest, SavesStampTheFileFromTheClock) {
  Session s(dir, clock);
  fillShow(*s.show, 10);
  saveEverything(s.files);
  // Set after the full save, so the new time can only come from the two saves that follow. It is
  // an odd second on purpose.
  clock.set(platform::CivilTime{2023, 11, 30, 22, 41, 17});
  s.files.saveScene(3);
  s.files.saveTimers();
  for (const char* ext : {"SCN", "TPR"}) {
    const auto written = fs::last_write_time(file(ext));
    // The file clock has its own epoch and resolution. It is converted to system time first, then
    // cast to that clock's duration, which to_time_t requires.
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm tm{};
    // The clock's civil time is stamped as local time, so it is read back as local time too.
    localtime_r(&seconds, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2023) << ext;
    EXPECT_EQ(tm.tm_mon + 1, 11) << ext;
    EXPECT_EQ(tm.tm_mday, 30) << ext;
    EXPECT_EQ(tm.tm_hour, 22) << ext;
    EXPECT_EQ(tm.tm_min, 41) << ext;
    EXPECT_EQ(tm.tm_sec, 16) << ext;  // the even second below
  }
}

TEST_F(DataFilesTest, FilesAreFoundWhateverTheirCase) {
  Session s(dir, clock);
  fillShow(*s.show, 11);
  saveEverything(s.files);
  const auto before = snapshot(dir);
  std::size_t k = 0;
  for (const char* ext : kExtensions) {
    std::string lower = std::string("dmrdata.") + ext;
    // tolower is defined for unsigned char values and EOF, so a plain char, which may be negative,
    // is cast first.
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Every second name gets a capital: dmrdata.env, then Dmrdata.scn, and so on.
    if (k++ % 2) lower[0] = 'D';  // some mixed case too
    fs::rename(file(ext), dir / lower);
  }
  Session t(dir, clock);
  ASSERT_EQ(t.files.loadAll(), 1) << t.files.lastError();
  EXPECT_EQ(std::memcmp(&t.show->limits, &s.show->limits, 512), 0);
  // Saves go to the file as it is named, so no second copy appears.
  t.files.saveLimits();
  t.files.saveScene(0);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 10u);
  // Holds on a file system that tells letter cases apart: the limits went back into the renamed
  // file, not into a new upper-case one.
  EXPECT_FALSE(fs::exists(file("LMT")));
}

TEST_F(DataFilesTest, RunRangesTravelThroughThePlayersView) {
  Session s(dir, clock);
  fillShow(*s.show, 12);
  for (int p = 0; p < kPrograms; ++p) {
    s.show->settings.programRuns[p] =
        ProgramRun{static_cast<std::int16_t>(p), static_cast<std::int16_t>(p + 10),
                   static_cast<std::int16_t>(0x5A5A), static_cast<std::int16_t>(p % 2)};
  }
  saveEverything(s.files);
  Session t(dir, clock);
  FakeRuns runs;
  // Must be set before the load, which hands the run ranges it has read on to this view.
  t.show->runRanges = &runs;
  ASSERT_EQ(t.files.loadAll(), 1);
  // The braces make a temporary copy, so EXPECT_EQ binds its reference to that and not to the
  // field itself.
  EXPECT_EQ(std::int16_t{runs.runs[9].endLine}, 19);
  EXPECT_EQ(std::int16_t{runs.runs[9].mode}, 1);
  // The reserved word is 0 here, unlike in the file, so the save has to take over the other fields
  // and leave that one.
  runs.runs[4] = ProgramRun{3, 33, 0, 1};
  t.files.saveSettings();
  const Bytes env = readBytes(file("ENV"));
  ProgramRun stored;
  // The run ranges start at byte 82 of ENV with 8 bytes each, so program 4 is at byte 114. Copying
  // the bytes avoids reading the struct at an unaligned address.
  std::memcpy(&stored, env.data() + 82 + 4 * 8, sizeof stored);
  EXPECT_EQ(std::int16_t{stored.topLine}, 3);
  EXPECT_EQ(std::int16_t{stored.endLine}, 33);
  EXPECT_EQ(std::int16_t{stored.reserved}, 0x5A5A);  // the file's reserved word stays
  EXPECT_EQ(std::int16_t{stored.mode}, 1);
}

// Short, oversized and garbage files: every table is read only as far as
// the file and the table go.
TEST_F(DataFilesTest, TruncatedOversizedAndGarbageFiles) {
  Session s(dir, clock);
  fillShow(*s.show, 13);
  saveEverything(s.files);
  const auto good = snapshot(dir);

  const struct {
    const char* name;
    long change;  // new size relative to the good file, or 0 for garbage
  } cases[] = {
      {"empty", -1000000}, {"short", -777}, {"one byte short", -1}, {"long", 4096}, {"garbage", 0}};
  for (const auto& c : cases) {
    for (std::size_t k = 0; k < 10; ++k) {
      SCOPED_TRACE(std::string(c.name) + " " + kExtensions[k]);
      // The round before damaged one file, and a load may write files itself, so each round starts
      // from the good set.
      for (std::size_t j = 0; j < 10; ++j) writeBytes(file(kExtensions[j]), good[j]);
      Bytes bytes = good[k];
      std::mt19937 random(static_cast<unsigned>(k));
      if (c.change == 0) {
        for (auto& b : bytes) b = static_cast<unsigned char>(random());
      } else {
        const long size = std::max(0L, static_cast<long>(bytes.size()) + c.change);
        bytes.resize(static_cast<std::size_t>(size), 0xEE);
      }
      writeBytes(file(kExtensions[k]), bytes);
      Session t(dir, clock);
      // The marker shows where reading stopped when CHS is short: with 777 bytes missing, the file
      // supplies 23623 bytes and 0x33 must remain from there on.
      std::memset(t.show->chases, 0x33, sizeof t.show->chases);
      EXPECT_EQ(t.files.loadAll(), 1) << t.files.lastError();
      if (k == 2 && c.change < 0) {
        // The chase table holds the file's bytes, then what it held.
        const std::size_t n = bytes.size();
        const auto* chases = reinterpret_cast<const unsigned char*>(t.show->chases);
        EXPECT_EQ(std::memcmp(chases, bytes.data(), n), 0);
        for (std::size_t i = n; i < 24400; ++i) ASSERT_EQ(chases[i], 0x33) << i;
      }
      if (k == 1 && c.change < 0) {
        // Slots past the end of a short SCN are free; whole records load.
        const int whole = static_cast<int>(bytes.size() / 323);
        Scene scene;
        // The slots on both sides of the cut and at both ends. With an empty file whole is 0, and
        // whole - 1 gives the -1 that is skipped below.
        for (int slot : {0, whole - 1, whole, 1999}) {
          if (slot < 0) continue;
          ASSERT_EQ(t.show->store.getSceneRecord(slot, &scene), 1);
          if (slot < whole) {
            EXPECT_EQ(std::memcmp(&scene, good[1].data() + slot * 323, 323), 0) << slot;
          } else {
            EXPECT_EQ(std::int16_t{scene.number}, -1) << slot;
            EXPECT_EQ(scene.name[0], '\0');
            EXPECT_EQ(scene.levels[299], 0);
          }
        }
      }
      // Applies to the long case, where 4096 bytes of 0xEE follow the good content.
      if (c.change > 0) {
        // Only the table's size was read: a full save gives the good file.
        const fs::path out = makeTempDir("dimoria_df3_");
        DataFiles copy(*t.show, clock, out.string());
        saveEverything(copy);
        EXPECT_TRUE(readBytes(out / (std::string("DMRDATA.") + kExtensions[k])) == good[k]);
        fs::remove_all(out);
      }
    }
  }
}

TEST_F(DataFilesTest, ShortProgramFileKeepsEachProgramsOwnLines) {
  Session s(dir, clock);
  fillShow(*s.show, 14);
  saveEverything(s.files);
  Bytes cue = readBytes(file("CUE"));
  cue.resize(9500 + 100);  // program 0 whole, 100 bytes of program 1
  writeBytes(file("CUE"), cue);
  Session t(dir, clock);
  // A reference to half 0, so it shows whatever program was last loaded there; bytes below points
  // into the same memory.
  CueProgram& half0 = t.show->cueBuffer.halves[0];
  for (int p = 0; p < kPrograms; ++p) {
    // Each program gets its own fill byte, 0x40 + p, so lines taken from the wrong program can be
    // recognised.
    std::memset(static_cast<void*>(&half0), 0x40 + p, sizeof half0);
    t.show->store.storeProgram(p);
  }
  ASSERT_EQ(t.files.loadAll(), 1);
  ASSERT_EQ(t.show->store.loadProgram(1, 0), 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&half0);
  EXPECT_EQ(std::memcmp(bytes, cue.data() + 9500, 100), 0);
  for (int i = 100; i < 9500; ++i) ASSERT_EQ(bytes[i], 0x41) << i;  // not program 0's lines
  // The file ends inside program 1, so program 2 must keep its fill unchanged.
  ASSERT_EQ(t.show->store.loadProgram(2, 0), 1);
  EXPECT_EQ(bytes[0], 0x42);

  // A program save into the short file rewrites it whole, never leaving a
  // gap of zero bytes.
  t.files.saveProgram(5);
  EXPECT_EQ(readBytes(file("CUE")).size(), 152000u);
  EXPECT_EQ(readBytes(file("CUX")).size(), 16000u);
  // Half 0 holds program 5 afterwards, as after a save in place.
  ASSERT_EQ(t.show->store.loadProgram(5, 1), 1);
  EXPECT_EQ(std::memcmp(&half0, &t.show->cueBuffer.halves[1], sizeof half0), 0);
}

TEST_F(DataFilesTest, SceneSaveIntoAShortFileRewritesItWhole) {
  Session s(dir, clock);
  fillShow(*s.show, 15);
  saveEverything(s.files);
  Bytes scn = readBytes(file("SCN"));
  // Keeps slots 0 to 9 whole, 3230 bytes.
  scn.resize(10 * 323);
  writeBytes(file("SCN"), scn);
  Session t(dir, clock);
  ASSERT_EQ(t.files.loadAll(), 1);
  // Slot 1999 starts at byte 645677, far past the end, so a plain write in place would leave a
  // hole between the two.
  ASSERT_EQ(t.files.saveScene(1999), 1);
  const Bytes after = readBytes(file("SCN"));
  ASSERT_EQ(after.size(), 646000u);
  EXPECT_EQ(std::memcmp(after.data(), scn.data(), scn.size()), 0);
  Scene free;
  // Slot 500 is at byte 161500, inside the stretch the short file did not have.
  std::memcpy(&free, after.data() + 500 * 323, sizeof free);
  EXPECT_EQ(std::int16_t{free.number}, -1);  // the gap holds free slots, not zeros
}

// Erase-all style replacements: every file is written beside its name and
// renamed only when all were written. One file that cannot be written
// leaves every file of the old show as it was, and no temporary file.
TEST_F(DataFilesTest, AReplacementThatFailsLeavesTheWholeOldShow) {
  Session s(dir, clock);
  fillShow(*s.show, 21);
  saveEverything(s.files);
  const std::vector<Bytes> before = snapshot(dir);
  // TPR, the fifth file written, cannot be replaced.
  fs::remove(file("TPR"));
  // A file cannot be renamed onto a directory, so this blocks TPR without touching access rights.
  fs::create_directory(file("TPR"));
  fillShow(*s.show, 22);
  s.files.beginReplacement();
  EXPECT_TRUE(s.files.saveSettings());
  EXPECT_EQ(s.files.saveAllScenes(), 1);
  EXPECT_TRUE(s.files.saveChases());
  EXPECT_TRUE(s.files.saveAllPrograms());  // joins the open replacement
  EXPECT_FALSE(s.files.saveTimers());
  // DIN could be written, but after the first failure the rest of the replacement is refused too.
  EXPECT_FALSE(s.files.saveContacts());
  EXPECT_FALSE(s.files.commitReplacement());
  // The code of the TPR failure is still there after the later calls, so the operator can be told
  // the actual cause.
  EXPECT_EQ(s.files.files().criticalErrorCode(), platform::CriticalGeneralFailure);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (std::string(kExtensions[i]) == "TPR") continue;
    EXPECT_TRUE(readBytes(file(kExtensions[i])) == before[i]) << kExtensions[i];
  }
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    // The TPR directory counts as one of the ten. rfind from position 0 is a prefix test, which
    // the temporary names fail because they start with a dot.
    ++entries;
    EXPECT_EQ(e.path().filename().string().rfind("DMRDATA.", 0), 0u) << e.path();
  }
  EXPECT_EQ(entries, 10u);

  // With every file writable the same replacement renames all ten.
  fs::remove(file("TPR"));
  s.files.beginReplacement();
  saveEverything(s.files);
  // The results of the single saves were dropped above; the commit would report a failure in any
  // of them.
  EXPECT_TRUE(s.files.commitReplacement());
  Session t(dir, clock);
  ASSERT_EQ(t.files.loadAll(), 1);
  EXPECT_EQ(std::memcmp(t.show->timers, s.show->timers, sizeof s.show->timers), 0);
  EXPECT_EQ(std::memcmp(&t.show->settings, &s.show->settings, sizeof s.show->settings), 0);
  // The last slot is compared because it is at the very end of SCN, where a file cut short would
  // show first.
  Scene a, b;
  ASSERT_EQ(t.show->store.getSceneRecord(1999, &a), 1);
  ASSERT_EQ(s.show->store.getSceneRecord(1999, &b), 1);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// Every save gives its result; a program save needs its files.
TEST_F(DataFilesTest, SavesSayWhetherTheyWrote) {
  Session s(dir, clock);
  fillShow(*s.show, 23);
  EXPECT_FALSE(s.files.saveProgram(3));  // no CUE and CUX yet
  saveEverything(s.files);
  EXPECT_TRUE(s.files.saveProgram(3));
  fs::remove(file("LMT"));
  fs::create_directory(file("LMT"));
  EXPECT_FALSE(s.files.saveLimits());
  EXPECT_EQ(s.files.files().criticalErrorCode(), platform::CriticalGeneralFailure);
  // The next save starts afresh.
  EXPECT_TRUE(s.files.savePatch());
  // Starting a save outside a replacement clears the last failure, so a code read afterwards
  // belongs to that save.
  EXPECT_EQ(s.files.files().criticalErrorCode(), platform::kNoCriticalError);
}

// Temporary files of saves killed on the way are removed; those of running
// processes and every other name stay.
TEST_F(DataFilesTest, StaleTemporaryFilesOfDeadProcessesAreRemoved) {
  Session s(dir, clock);
  fillShow(*s.show, 24);
  saveEverything(s.files);
  // Above the kernel's largest process number: a process that is gone.
  const std::string deadPid = "99999999";
  // Process 1 is running on any Linux system, so its file stands for one still in use.
  const std::string live = "1";
  // The link resolves to the number of the process that reads it, which is this test.
  const std::string own = fs::read_symlink("/proc/self").filename().string();
  const std::vector<std::string> stale = {".DMRDATA.SCN.tmp" + deadPid + "_0",
                                          ".DMRDATA.ENV.tmp" + deadPid + "_17"};
  // After the two live owners come near misses: no counter after the underscore, the underscore
  // before the number, no leading dot, and names of other things. A looser pattern would delete
  // one of them.
  const std::vector<std::string> kept = {".DMRDATA.SCN.tmp" + live + "_0",
                                         ".DMRDATA.CUE.tmp" + own + "_2",
                                         ".DMRDATA.CUE.tmp" + deadPid + "_",
                                         ".DMRDATA.CUE.tmp_" + deadPid,
                                         "DMRDATA.CUE.tmp" + deadPid + "_1",
                                         ".notes",
                                         "show.tmp1_1"};
  for (const auto& name : stale) writeBytes(dir / name, Bytes(10, 1));
  for (const auto& name : kept) writeBytes(dir / name, Bytes(10, 2));
  // Just the two stale files are counted; no replacement was interrupted, so there are no renames
  // to finish.
  EXPECT_EQ(s.files.recoverInterruptedSaves(), 2);
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  for (const char* ext : kExtensions) EXPECT_TRUE(fs::exists(file(ext))) << ext;
}

}  // namespace
}  // namespace dimoria::data
