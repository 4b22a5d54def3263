#include "disk/data_sets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <random>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>

#include "control/screen_harness.h"
#include "platform/system/child_process.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace dimoria::disk {
namespace {

namespace fs = std::filesystem;
using control::ScreenHarness;

constexpr const char* kExtensions[] = {"ENV", "SCN", "CHS", "CUE", "TPR",
                                       "DIN", "PAT", "ATR", "CUX", "LMT"};

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of the ten files of a directory ("" for a missing one).
std::map<std::string, std::string> filesOf(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const char* e : kExtensions) out[e] = readBytes(dir / (std::string("DMRDATA.") + e));
  return out;
}

// The show in memory, table by table.
std::string showImage(ScreenHarness& h) {
  const data::Show& s = *h.show;
  std::string image;
  auto add = [&](const void* p, std::size_t n) { image.append(static_cast<const char*>(p), n); };
  add(&s.settings, sizeof s.settings);
  add(s.chases, sizeof s.chases);
  add(s.timers, sizeof s.timers);
  add(s.contacts, sizeof s.contacts);
  add(&s.patch, sizeof s.patch);
  add(&s.attributes, sizeof s.attributes);
  add(&s.limits, sizeof s.limits);
  add(&s.cueNumbers, sizeof s.cueNumbers);
  for (int slot = 0; slot < data::kSceneSlots; slot += 97) {
    data::Scene scene;
    h.show->store.getSceneRecord(slot, &scene);
    add(&scene, sizeof scene);
  }
  return image;
}

class DataSetsTest : public ::testing::Test {
 protected:
  DataSetsTest()
      : w(ui::createWindow(platform::sjis("ディスク操作"), ui::kScreenWindow, 11, 3, 68, 20,
                           ui::kLightGreen, ui::kDarkGrey)) {
    h.config.floppy.dir = (h.dir / "floppy").string();
    h.scene(0, 1, {{0, 255}}, "front");
    h.saveAll();
  }

  // A data set in `dir` of the show directory: the working files as they
  // are now, with the scene of slot 0 numbered `number`.
  void makeDataSet(const std::string& dir, int number, const char* nameUtf8) {
    const auto before = filesOf(h.dir);
    h.scene(0, number, {{0, 77}}, "other");
    std::memset(h.show->settings.dataSetName, 0, sizeof h.show->settings.dataSetName);
    std::strcpy(h.show->settings.dataSetName, nameUtf8);
    h.show->limits.limit[3] = 99;
    h.saveAll();
    fs::create_directories(h.dir / dir);
    for (const char* e : kExtensions) {
      fs::copy_file(h.dir / (std::string("DMRDATA.") + e),
                    h.dir / dir / (std::string("DMRDATA.") + e),
                    fs::copy_options::overwrite_existing);
    }
    // The working files and the show in memory go back to what they were.
    for (const auto& [e, bytes] : before) {
      std::ofstream(h.dir / (std::string("DMRDATA.") + e), std::ios::binary) << bytes;
    }
    h.files->loadAll();
  }

  void yes() { h.keys({'y', ui::kKeyEnter}); }

  ScreenHarness h;
  ui::Window w;
};

TEST_F(DataSetsTest, SaveIntoANewPlaceThenLoadItBackGivesTheSavedFilesAndShow) {
  makeDataSet("DATA_001", 11, "one");
  makeDataSet("DATA_003", 33, "three");

  // F1 creates DATA_002 between the two; the cursor is on it; it is chosen,
  // named "SHOW2" and saved.
  h.key(ui::fKey(1));
  yes();
  h.keys({ui::kKeyEnter});
  yes();
  for (int i = 0; i < 8; ++i) h.key(ui::kKeyBackspace);
  h.type("SHOW2");
  h.key(ui::kKeyEnter);
  yes();
  saveDataSet(h.services, w);
  ASSERT_TRUE(fs::is_directory(h.dir / "DATA_002"));
  const auto saved = filesOf(h.dir / "DATA_002");
  EXPECT_EQ(saved, filesOf(h.dir));
  EXPECT_STREQ(h.show->settings.dataSetName, "SHOW2");
  EXPECT_EQ(saved.at("ENV").substr(27, 6), std::string("SHOW2\0", 6));
  EXPECT_EQ(saved.at("SCN").size(), 646000u);
  const std::string savedShow = showImage(h);

  // The show changes and its files are written.
  h.scene(0, 5, {{0, 1}}, "changed");
  h.show->limits.limit[0] = 10;
  h.saveAll();
  ASSERT_NE(filesOf(h.dir), saved);

  // Load DATA_002 (the third row) back.
  h.keys({ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  EXPECT_EQ(filesOf(h.dir), saved);
  EXPECT_EQ(showImage(h), savedShow);
  EXPECT_TRUE(h.shows("終了しました"));
  // The previous working files stay as the side copies.
  EXPECT_EQ(readBytes(h.dir / "$DMRDATA.LMT")[0], 10);
}

TEST_F(DataSetsTest, TheNameEntryLeftWithEscKeepsTheNameAndNoSavesNothing) {
  fs::create_directories(h.dir / "DATA_001");
  const std::string env = h.fileBytes("DMRDATA.ENV");
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  h.type("X");
  h.keys({ui::kKeyEsc, 'n', ui::kKeyEnter});
  saveDataSet(h.services, w);
  EXPECT_TRUE(h.sawShown("データ名=[no name             ] OK?"));
  EXPECT_STREQ(h.show->settings.dataSetName, "no name");
  EXPECT_EQ(h.fileBytes("DMRDATA.ENV"), env);
  EXPECT_EQ(std::distance(fs::directory_iterator(h.dir / "DATA_001"), {}), 0);
}

TEST_F(DataSetsTest, ADataSetWithoutLimitsAndCueNumbersLoadsWithTheirDefaults) {
  h.show->cueNumbers.numbers[4][0] = 1234;
  h.show->limits.limit[7] = 5;
  h.saveAll();
  makeDataSet("DATA_001", 11, "one");
  fs::remove(h.dir / "DATA_001" / "DMRDATA.LMT");
  fs::remove(h.dir / "DATA_001" / "DMRDATA.CUX");

  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  EXPECT_TRUE(h.shows("終了しました"));
  for (int c = 0; c < 512; ++c) ASSERT_EQ(h.show->limits.limit[c], 255) << c;
  for (int p = 0; p < 16; ++p) {
    for (int i = 0; i < 500; ++i) ASSERT_EQ(h.show->cueNumbers.numbers[p][i], (i + 1) * 10);
  }
  EXPECT_EQ(readBytes(h.dir / "DMRDATA.LMT"), std::string(512, '\xff'));
  EXPECT_EQ(readBytes(h.dir / "DMRDATA.CUX").size(), 16000u);
  std::int16_t number = 0;
  char name[21];
  data::Level levels[data::kControlChannels];
  h.show->store.getScene(0, &number, name, levels);
  EXPECT_EQ(number, 11);
}

TEST_F(DataSetsTest, PlacesAndFilesAreFoundInAnyLetterCase) {
  makeDataSet("DATA_001", 11, "one");
  fs::create_directories(h.dir / "data_002");
  for (const char* e : kExtensions) {
    std::string lower = std::string("dmrdata.") + e;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::rename(h.dir / "DATA_001" / (std::string("DMRDATA.") + e), h.dir / "data_002" / lower);
  }
  fs::remove(h.dir / "DATA_001");
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  EXPECT_TRUE(h.sawShown("data_002    [one                 ]"));
  EXPECT_TRUE(h.sawShown("終了しました"));
  std::int16_t number = 0;
  char name[21];
  data::Level levels[data::kControlChannels];
  h.show->store.getScene(0, &number, name, levels);
  EXPECT_EQ(number, 11);
}

TEST_F(DataSetsTest, AFailedLoadPutsEveryWorkingFileAndTheShowBack) {
  makeDataSet("DATA_001", 11, "one");
  fs::remove(h.dir / "DATA_001" / "DMRDATA.TPR");
  const auto working = filesOf(h.dir);
  const std::string show = showImage(h);

  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  EXPECT_TRUE(h.sawShown("ﾌｧｲﾙが開けません"));
  EXPECT_TRUE(h.sawShown("読み込み中... DMRDATA.TPR"));
  EXPECT_FALSE(h.sawShown("読み込み中... DMRDATA.DIN"));
  EXPECT_FALSE(h.sawShown("終了しました"));
  EXPECT_EQ(filesOf(h.dir), working);
  EXPECT_EQ(showImage(h), show);
  for (const char* e : kExtensions) {
    EXPECT_FALSE(fs::exists(h.dir / (std::string("$DMRDATA.") + e))) << e;
  }
}

TEST_F(DataSetsTest, ASelectiveLoadOfTheCueProgramsChangesOnlyCueAndCux) {
  makeDataSet("DATA_001", 11, "one");
  {
    // The data set's programs and cue numbers differ from the working ones.
    std::string cue = readBytes(h.dir / "DATA_001/DMRDATA.CUE");
    cue[5] = 'x';
    std::ofstream(h.dir / "DATA_001/DMRDATA.CUE", std::ios::binary) << cue;
    std::string cux = readBytes(h.dir / "DATA_001/DMRDATA.CUX");
    cux[0] = 'y';
    std::ofstream(h.dir / "DATA_001/DMRDATA.CUX", std::ios::binary) << cux;
  }
  const auto working = filesOf(h.dir);
  const auto set = filesOf(h.dir / "DATA_001");

  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  // Nothing selected: refused; then the cue programs alone.
  h.keys({ui::kKeyEnter, ui::kKeyDown, ui::kKeyDown, ' ', ui::kKeyEnter});
  yes();
  loadSelectedData(h.services, w);
  const auto after = filesOf(h.dir);
  for (const char* e : kExtensions) {
    const bool cue = std::strcmp(e, "CUE") == 0 || std::strcmp(e, "CUX") == 0;
    EXPECT_EQ(after.at(e), cue ? set.at(e) : working.at(e)) << e;
  }
  EXPECT_EQ(h.show->cueNumbers.numbers[0][0] & 0xff, 'y');
  EXPECT_TRUE(h.services.memory.get<DiskMemory>().kindSelected[2]);
  EXPECT_EQ(std::string(w.title), platform::sjis("選択データの読み込み"));
  // The kinds keep the last choice: F10 leaves the next selection at once.
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  h.key(ui::fKey(10));
  loadSelectedData(h.services, w);
  EXPECT_TRUE(h.sawShown("選択＞"));
  EXPECT_TRUE(h.sawShown("選択されていません"));
  EXPECT_EQ(filesOf(h.dir), after);
}

// Every chosen kind is checked before any is loaded: a missing timer file
// refuses the whole selective load, the scenes chosen before it included.
TEST_F(DataSetsTest, ASelectiveLoadWithAMissingKindLoadsNothing) {
  makeDataSet("DATA_001", 11, "one");
  fs::remove(h.dir / "DATA_001" / "DMRDATA.TPR");
  const auto working = filesOf(h.dir);
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  // Scenes and the weekly timer program.
  h.keys({ui::fKey(1), ui::kKeyDown, ui::kKeyDown, ui::kKeyDown, ui::fKey(1), ui::fKey(5)});
  yes();
  loadSelectedData(h.services, w);
  EXPECT_TRUE(h.sawShown("ﾌｧｲﾙが開けません"));
  EXPECT_TRUE(h.sawShown("読み込み中... DMRDATA.TPR"));
  EXPECT_FALSE(h.sawShown("終了しました"));
  EXPECT_TRUE(filesOf(h.dir) == working) << "a working file changed";
  for (const char* e : kExtensions) {
    EXPECT_FALSE(fs::exists(h.dir / (std::string("$DMRDATA.") + e))) << e;
  }
  std::int16_t number = 0;
  char name[21];
  data::Level levels[data::kControlChannels];
  h.show->store.getScene(0, &number, name, levels);
  EXPECT_EQ(number, 1) << "the scenes were loaded";
}

TEST_F(DataSetsTest, TheFloppyEntryShowsWhetherItsDirectoryIsThere) {
  struct Case {
    const char* what;
    std::string floppyDir;
    bool createIt;
    const char* listed;
    const char* onEnter;
  };
  const std::string floppy = (h.dir / "floppy").string();
  const Case cases[] = {
      {"unset", "", false, "準備ができてません", "準備ができてません"},
      {"absent", floppy, false, "準備ができてません", "準備ができてません"},
      {"empty medium", floppy, true, "----- no data  -----", "ﾃﾞｰﾀﾌｧｲﾙがありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.config.floppy.dir = c.floppyDir;
    if (c.createIt) fs::create_directories(floppy);
    // Enter on entry 0 refuses it; the chooser stays until Esc.
    h.keys({ui::kKeyEnter, ui::kKeyEsc});
    EXPECT_EQ(chooseDataSet(h.services, w, "データの読み込み", 0), 0);
    EXPECT_EQ(h.text(13, 6, 12), platform::sjis("ﾌﾛｯﾋﾟｰﾃﾞｨｽｸ "));
    EXPECT_NE(h.row(6).find(platform::sjis(c.listed)), std::string::npos) << h.row(6);
    EXPECT_TRUE(h.sawShown(c.onEnter));
    h.clearShown();
  }
  // A save may choose the empty medium; its files then hold the show.
  h.keys({ui::kKeyEnter});
  yes();
  h.key(ui::kKeyEnter);
  yes();
  saveDataSet(h.services, w);
  EXPECT_EQ(filesOf(floppy), filesOf(h.dir));
  h.keys({ui::kKeyEsc});
  chooseDataSet(h.services, w, "データの読み込み", 0);
  EXPECT_NE(h.row(6).find("[no name             ]"), std::string::npos) << h.row(6);
}

TEST_F(DataSetsTest, CreatingAPlaceNeedsSpaceAndAFreeNumber) {
  h.fileService.setFreeSpaceForTest(0x130000 - 1);
  h.keys({ui::fKey(1), ui::kKeyEsc});
  chooseDataSet(h.services, w, "データの保存", 1);
  EXPECT_TRUE(h.sawShown("空き領域が足りません"));
  EXPECT_FALSE(fs::exists(h.dir / "DATA_001"));

  h.fileService.setFreeSpaceForTest(0x130000);
  for (int n = 1; n <= 99; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, n % 2 ? "DATA_%03d" : "data_%03d", n);
    fs::create_directories(h.dir / name);
  }
  h.key(ui::fKey(1));
  yes();
  h.key(ui::kKeyEsc);
  chooseDataSet(h.services, w, "データの保存", 1);
  EXPECT_TRUE(h.sawShown("これ以上作れません"));
  EXPECT_TRUE(h.sawShown("空き 1216 KB"));
  EXPECT_EQ(std::distance(fs::directory_iterator(h.dir / "DATA_001"), {}), 0);
}

TEST_F(DataSetsTest, DeletingTheLastPlaceRemovesItAndMovesTheCursorUp) {
  makeDataSet("DATA_001", 11, "one");
  makeDataSet("DATA_002", 22, "two");
  // F3 on the floppy entry does nothing; on DATA_002 (the last) it deletes.
  h.keys({ui::fKey(3), ui::kKeyDown, ui::kKeyDown, ui::fKey(3)});
  yes();
  h.keys({ui::kKeyEnter});
  yes();
  EXPECT_EQ(chooseDataSet(h.services, w, "データの読み込み", 0), 1);
  EXPECT_FALSE(fs::exists(h.dir / "DATA_002"));
  EXPECT_TRUE(fs::exists(h.dir / "DATA_001/DMRDATA.ENV"));
  // Enter took the row above: DATA_001.
  EXPECT_EQ(dataSetFile(h.services, "ENV"), (h.dir / "DATA_001/DMRDATA.ENV").string());
}

TEST_F(DataSetsTest, ASaveOntoAFullOrWriteProtectedPlaceLeavesEveryFileOldOrWhole) {
  makeDataSet("DATA_001", 11, "one");
  const auto before = filesOf(h.dir / "DATA_001");
  h.scene(0, 44, {{0, 4}}, "new");
  h.saveAll();
  const auto working = filesOf(h.dir);
  struct Case {
    int error;
    std::uint64_t after;
    const char* text;
  };
  for (const Case& c : {Case{ENOSPC, 100000, "ﾃﾞｲｽｸが一杯です"}, Case{EROFS, 0, "書き込み禁止"},
                        Case{EIO, 9000, "書き込みエラー"}}) {
    SCOPED_TRACE(c.text);
    h.fileService.setCopyWriteErrorForTest(c.error, c.after);
    h.keys({ui::kKeyDown, ui::kKeyEnter});
    yes();
    h.key(ui::kKeyEnter);
    yes();
    saveDataSet(h.services, w);
    h.fileService.setCopyWriteErrorForTest(0);
    EXPECT_TRUE(h.sawShown(c.text));
    h.clearShown();
    const auto after = filesOf(h.dir / "DATA_001");
    for (const char* e : kExtensions) {
      EXPECT_TRUE(after.at(e) == before.at(e) || after.at(e) == working.at(e)) << e;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(h.dir / "DATA_001"), {}), 10);
  }
}

TEST_F(DataSetsTest, AKillDuringSavesAndLoadsNeverLeavesATruncatedFile) {
  makeDataSet("A", 11, "one");
  makeDataSet("B", 22, "two");
  const std::map<std::string, std::size_t> sizes = {
      {"ENV", 342}, {"SCN", 646000}, {"CHS", 24400}, {"CUE", 152000}, {"TPR", 3328},
      {"DIN", 640}, {"PAT", 1045},   {"ATR", 512},   {"CUX", 16000},  {"LMT", 512}};
  std::mt19937 random(1234);
  int killedMidway = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // 100 iterations: the working files saved into DATA_001, then the data
    // set A or B loaded as the working files; killed part of the way.
    const bool killed = platform::runInChildKilledAfter(
        [this] {
          DiskMemory& m = h.services.memory.get<DiskMemory>();
          m.placeIsFloppy = false;
          for (int i = 0; i < 100; ++i) {
            m.placeDirectory = (h.dir / "DATA_001").string();
            fs::create_directories(m.placeDirectory);
            writeDataSet(h.services, w);
            m.placeDirectory = (h.dir / (i % 2 ? "A" : "B")).string();
            readDataSet(h.services, w);
          }
        },
        static_cast<int>(random() % 400));
    if (killed) ++killedMidway;
    for (const fs::path& dir : {h.dir, h.dir / "DATA_001"}) {
      if (!fs::exists(dir)) continue;
      for (const auto& [e, size] : sizes) {
        const fs::path file = dir / (std::string("DMRDATA.") + e);
        // A data set being written for the first time may lack its later
        // files; a working file is always there.
        if (dir != h.dir && !fs::exists(file)) continue;
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(fs::file_size(file), size) << file;
      }
    }
  }
  EXPECT_GT(killedMidway, 4) << "the kills came after the loops had ended";
}

}  // namespace
}  // namespace dimoria::disk

namespace dimoria::disk {
namespace {

// Opening a place for a load cleans it first: the temporary files that
// processes which ended left there go; other files stay.
TEST_F(DataSetsTest, OpeningAPlaceRemovesTheTemporaryFilesOfEndedProcesses) {
  makeDataSet("DATA_001", 11, "one");
  const fs::path place = h.dir / "DATA_001";
  // pid 2^22 + 1 is above the kernel's largest: no such process runs.
  const fs::path stale = place / ".DMRDATA.SCN.tmp4194305_0";
  const fs::path own = place / "notes.txt";
  std::ofstream(stale) << "half a scene file";
  std::ofstream(own) << "kept";
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(own));
}

}  // namespace
}  // namespace dimoria::disk

namespace dimoria::disk {
namespace {

// A load replaces the ten files as one: a kill after four of the renames
// leaves a journal with which the next start finishes them, so the show is
// the whole loaded one, never half of each.
TEST_F(DataSetsTest, ALoadKilledInItsRenamesIsFinishedWholeAtTheNextStart) {
  makeDataSet("DATA_001", 11, "one");
  const auto loaded = filesOf(h.dir / "DATA_001");
  ASSERT_NE(filesOf(h.dir), loaded);
  h.fileService.setStopAfterRenames(4);
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  const auto mixed = filesOf(h.dir);
  EXPECT_NE(mixed, loaded);  // the kill came in the middle
  EXPECT_GT(h.fileService.finishInterruptedReplacement(h.dir.string()), 0);
  EXPECT_EQ(filesOf(h.dir), loaded);
}

}  // namespace
}  // namespace dimoria::disk

namespace dimoria::disk {
namespace {

// A place someone else wrote is checked whole before anything changes: each
// bad place refuses the load with the file named, and the working files,
// the show and the side copies stay as they were.
TEST_F(DataSetsTest, ABadDataSetIsRefusedWithTheFileNamedAndNothingChanges) {
  makeDataSet("DATA_001", 11, "one");
  makeDataSet("DATA_002", 22, "two");
  // A side copy of an earlier load, which a refused load leaves alone.
  std::ofstream(h.dir / "$DMRDATA.SCN") << "earlier";
  const fs::path outside = h.dir / "outside.bin";
  std::ofstream(outside, std::ios::binary) << std::string(720, 'x');
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    const char* message;  // names the file
    const char* text;     // says what is wrong with it
  };
  const Case cases[] = {
      {"all ten empty",
       [](const fs::path& p) {
         for (const char* e : kExtensions) {
           std::ofstream(p / (std::string("DMRDATA.") + e), std::ios::trunc);
         }
       },
       "読み込み中... DMRDATA.ENV", "ｴﾗｰ:ｻｲｽﾞが違います"},
      {"a truncated SCN", [](const fs::path& p) { fs::resize_file(p / "DMRDATA.SCN", 1000); },
       "読み込み中... DMRDATA.SCN", "ｴﾗｰ:ｻｲｽﾞが違います"},
      {"an oversized CHS", [](const fs::path& p) { fs::resize_file(p / "DMRDATA.CHS", 24401); },
       "読み込み中... DMRDATA.CHS", "ｴﾗｰ:ｻｲｽﾞが違います"},
      {"a link out of the place to a file of another size",
       [&](const fs::path& p) {
         fs::remove(p / "DMRDATA.PAT");
         fs::create_symlink(outside, p / "DMRDATA.PAT");
       },
       "読み込み中... DMRDATA.PAT", "ｴﾗｰ:ｻｲｽﾞが違います"},
      {"a FIFO",
       [](const fs::path& p) {
         fs::remove(p / "DMRDATA.CUE");
         // The test's own temporary path, without quotes in it.
         ASSERT_EQ(std::system(("mkfifo '" + (p / "DMRDATA.CUE").string() + "'").c_str()), 0);
       },
       "読み込み中... DMRDATA.CUE", "ｴﾗｰ:ﾌｧｲﾙではありません"},
      {"a directory in place of LMT",
       [](const fs::path& p) {
         fs::remove(p / "DMRDATA.LMT");
         fs::create_directory(p / "DMRDATA.LMT");
       },
       "読み込み中... DMRDATA.LMT", "ｴﾗｰ:ﾌｧｲﾙではありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(h.dir / "DATA_002");
    fs::copy(h.dir / "DATA_001", h.dir / "DATA_002");
    c.spoil(h.dir / "DATA_002");
    const auto working = filesOf(h.dir);
    const std::string show = showImage(h);
    h.keys({ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter});
    yes();
    loadDataSet(h.services, w);
    EXPECT_TRUE(h.sawShown(c.message));
    EXPECT_TRUE(h.sawShown(c.text));
    EXPECT_FALSE(h.sawShown("終了しました"));
    EXPECT_TRUE(filesOf(h.dir) == working) << "a working file changed";
    EXPECT_TRUE(showImage(h) == show) << "the show in memory changed";
    EXPECT_EQ(readBytes(h.dir / "$DMRDATA.SCN"), "earlier");
    EXPECT_FALSE(fs::exists(h.dir / "$DMRDATA.ENV"));
    h.clearShown();
  }
  // A link to a right file is followed: the load goes through.
  fs::remove_all(h.dir / "DATA_002");
  fs::copy(h.dir / "DATA_001", h.dir / "DATA_002");
  fs::rename(h.dir / "DATA_002/DMRDATA.TPR", outside);
  fs::create_symlink(outside, h.dir / "DATA_002/DMRDATA.TPR");
  h.keys({ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  EXPECT_TRUE(h.sawShown("終了しました"));
  EXPECT_TRUE(filesOf(h.dir) == filesOf(h.dir / "DATA_001"));
}

// Loaded and saved files keep their source's modification time, so the
// chooser shows when a data set was saved, not when it was last loaded.
TEST_F(DataSetsTest, LoadsAndSavesKeepTheSourcesModificationTimes) {
  makeDataSet("DATA_001", 11, "one");
  const auto old = fs::file_time_type(std::chrono::seconds(1'000'000'000));
  for (const auto& entry : fs::directory_iterator(h.dir / "DATA_001")) {
    fs::last_write_time(entry.path(),
                        old + std::chrono::seconds(entry.path().filename().string().size()));
  }
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  ASSERT_TRUE(h.sawShown("終了しました"));
  for (const char* e : kExtensions) {
    const std::string name = std::string("DMRDATA.") + e;
    EXPECT_EQ(fs::last_write_time(h.dir / name), fs::last_write_time(h.dir / "DATA_001" / name))
        << e;
  }
  // Saved into a new place: each copy has its working file's time.
  fs::create_directory(h.dir / "DATA_002");
  h.keys({ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter});
  yes();
  h.key(ui::kKeyEsc);  // the name as it is: ENV is not saved again
  yes();
  saveDataSet(h.services, w);
  for (const char* e : kExtensions) {
    const std::string name = std::string("DMRDATA.") + e;
    EXPECT_EQ(fs::last_write_time(h.dir / "DATA_002" / name), fs::last_write_time(h.dir / name))
        << e;
  }
}

// A plain file named like the next place holds that name: the next free one
// is made.
TEST_F(DataSetsTest, CreatingAPlacePassesOverAFileOfTheNextName) {
  fs::create_directory(h.dir / "DATA_001");
  std::ofstream(h.dir / "data_002") << "not a place";
  h.key(ui::fKey(1));
  yes();
  h.key(ui::kKeyEsc);
  chooseDataSet(h.services, w, "データの保存", 1);
  EXPECT_TRUE(fs::is_regular_file(h.dir / "data_002"));
  EXPECT_TRUE(fs::is_directory(h.dir / "DATA_003"));
  EXPECT_FALSE(h.sawShown("ｴﾗｰ:"));
}

// A load that runs out of room says the disk is full, not a general
// failure, and leaves the working files and no side copies.
TEST_F(DataSetsTest, ALoadOntoAFullDiskSaysSoAndLeavesTheOldShow) {
  makeDataSet("DATA_001", 11, "one");
  const auto working = filesOf(h.dir);
  h.fileService.setFailAfterTempWriteError(ENOSPC);
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  loadDataSet(h.services, w);
  h.fileService.setFailAfterTempWriteError(0);
  EXPECT_TRUE(h.sawShown("ｴﾗｰ:ﾃﾞｲｽｸが一杯です"));
  EXPECT_FALSE(h.sawShown("一般的なエラー"));
  EXPECT_TRUE(filesOf(h.dir) == working) << "a working file changed";
  for (const char* e : kExtensions) {
    EXPECT_FALSE(fs::exists(h.dir / (std::string("$DMRDATA.") + e))) << e;
  }
}

}  // namespace
}  // namespace dimoria::disk

namespace dimoria::disk {
namespace {

// The cue programs of a data set without cue numbers load with default
// numbers, never with the old program's numbers.
TEST_F(DataSetsTest, ASelectiveLoadOfProgramsWithoutCueNumbersGivesDefaultNumbers) {
  makeDataSet("DATA_001", 11, "one");
  fs::remove(h.dir / "DATA_001/DMRDATA.CUX");
  h.show->cueNumbers.numbers[0][0] = 4321;
  ASSERT_TRUE(h.files->saveAllPrograms());
  h.keys({ui::kKeyDown, ui::kKeyEnter});
  yes();
  h.keys({ui::kKeyDown, ui::kKeyDown, ' ', ui::kKeyEnter});
  yes();
  loadSelectedData(h.services, w);
  EXPECT_TRUE(h.sawShown("終了しました"));
  EXPECT_TRUE(readBytes(h.dir / "DMRDATA.CUE") == readBytes(h.dir / "DATA_001/DMRDATA.CUE"));
  EXPECT_EQ(h.show->cueNumbers.numbers[0][0], 10);
  EXPECT_EQ(h.show->cueNumbers.numbers[0][1], 20);
  EXPECT_EQ(fs::file_size(h.dir / "DMRDATA.CUX"), 16000u);
}

}  // namespace
}  // namespace dimoria::disk
