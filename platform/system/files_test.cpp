#include "platform/system/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace dimoria::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir = fs::temp_directory_path() / ("dimoria_files_" + std::to_string(random()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }

  fs::path dir;
  Files files;
};

TEST_F(FilesTest, FindsNamesWhateverTheirCase) {
  put("dmrdata.env", "lower");
  EXPECT_EQ(files.find(dir.string(), "DMRDATA.ENV"), path("dmrdata.env"));
  put("DmrData.Scn", "mixed");
  EXPECT_EQ(files.find(dir.string(), "DMRDATA.SCN"), path("DmrData.Scn"));
  put("DMRDATA.SCN", "exact");  // the exact name wins
  EXPECT_EQ(files.find(dir.string(), "DMRDATA.SCN"), path("DMRDATA.SCN"));
  EXPECT_FALSE(files.find(dir.string(), "DMRDATA.CUE"));
  EXPECT_FALSE(files.find(dir.string(), "DMRDATA.EN"));   // no prefix match
  EXPECT_EQ(files.criticalErrorCode(), -1);  // a missing file is no critical error
  EXPECT_EQ(files.pathFor(dir.string(), "DMRDATA.CUE"), path("DMRDATA.CUE"));
  EXPECT_EQ(files.pathFor(dir.string(), "DMRDATA.ENV"), path("dmrdata.env"));
}

TEST_F(FilesTest, ReadIsBoundedByTheTableSize) {
  put("F", "abcdef");
  char buffer[10];
  std::memset(buffer, '#', sizeof buffer);
  ReadResult r = files.readFile(path("F"), buffer, 4);  // longer file
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.length, 4u);
  EXPECT_EQ(std::string(buffer, 5), "abcd#");
  std::memset(buffer, '#', sizeof buffer);
  r = files.readFile(path("F"), buffer, 10);  // shorter file
  EXPECT_EQ(r.length, 6u);
  EXPECT_EQ(std::string(buffer, 7), "abcdef#");
  r = files.readAt(path("F"), 4, buffer, 10);
  EXPECT_EQ(r.length, 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  r = files.readAt(path("F"), 100, buffer, 10);  // past the end
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.length, 0u);
  r = files.readFile(path("missing"), buffer, 10);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(files.criticalErrorCode(), -1);
}

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFile) {
  put("F", "old contents that are longer");
  ASSERT_TRUE(files.writeFileAtomic(path("F"), "new", 3));
  EXPECT_EQ(get("F"), "new");
  ASSERT_TRUE(files.writeFileAtomic(path("G"), "created", 7));
  EXPECT_EQ(get("G"), "created");
  EXPECT_EQ(entries().size(), 2u);  // no temporary file is left
}

TEST_F(FilesTest, AnInterruptedAtomicWriteLeavesTheOldFile) {
  put("F", "old");
  files.setFailAfterTempWrite(true);
  EXPECT_FALSE(files.writeFileAtomic(path("F"), "new contents", 12));
  EXPECT_EQ(get("F"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"F"});
  EXPECT_EQ(files.criticalErrorCode(), CriticalWriteFault);
  files.setFailAfterTempWrite(false);
  EXPECT_TRUE(files.writeFileAtomic(path("F"), "new", 3));
  EXPECT_EQ(get("F"), "new");
}

TEST_F(FilesTest, AtomicWriteIntoAMissingDirectoryIsNotReady) {
  EXPECT_FALSE(files.writeFileAtomic(path("gone/F"), "x", 1));
  EXPECT_EQ(files.criticalErrorCode(), CriticalNotReady);
  files.criticalErrors().clear();
  char byte;
  EXPECT_FALSE(files.readFile(path("gone/F"), &byte, 1).opened);
  EXPECT_EQ(files.criticalErrorCode(), CriticalNotReady);
  files.criticalErrors().clear();
  EXPECT_FALSE(files.find(path("gone"), "F"));
  EXPECT_EQ(files.criticalErrorCode(), CriticalNotReady);
}

TEST_F(FilesTest, WriteAtChangesOnlyItsBytesAndNeedsTheFile) {
  put("F", "0123456789");
  ASSERT_TRUE(files.writeAt(path("F"), 3, "ab", 2));
  EXPECT_EQ(get("F"), "012ab56789");
  EXPECT_FALSE(files.writeAt(path("missing"), 0, "x", 1));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(FilesTest, WritesToAReadOnlyFileAreWriteProtected) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
  put("F", "old");
  fs::permissions(dir / "F", fs::perms::owner_read);
  EXPECT_FALSE(files.writeAt(path("F"), 0, "x", 1));
  EXPECT_EQ(files.criticalErrorCode(), CriticalWriteProtected);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  files.criticalErrors().clear();
  EXPECT_FALSE(files.writeFileAtomic(path("F"), "new", 3));
  EXPECT_EQ(files.criticalErrorCode(), CriticalWriteProtected);
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(get("F"), "old");
}

TEST_F(FilesTest, ModificationTimeIsTheEvenSecondBelow) {
  put("F", "x");
  const CivilTime t{2024, 3, 9, 14, 25, 37};
  ASSERT_TRUE(files.setModificationTime(path("F"), t));
  struct stat st {};
  ASSERT_EQ(::stat(path("F").c_str(), &st), 0);
  std::tm tm{};
  const std::time_t seconds = st.st_mtime;
  localtime_r(&seconds, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 2024);
  EXPECT_EQ(tm.tm_mon + 1, 3);
  EXPECT_EQ(tm.tm_mday, 9);
  EXPECT_EQ(tm.tm_hour, 14);
  EXPECT_EQ(tm.tm_min, 25);
  EXPECT_EQ(tm.tm_sec, 36);
  EXPECT_FALSE(files.setModificationTime(path("missing"), t));
}

TEST_F(FilesTest, CreateDirectoryMakesParents) {
  EXPECT_TRUE(files.createDirectory(path("a/b/c")));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(files.createDirectory(path("a/b/c")));  // already there
  put("plain", "x");
  EXPECT_FALSE(files.createDirectory(path("plain")));
  EXPECT_FALSE(files.createDirectory(path("plain/sub")));
}

}  // namespace
}  // namespace dimoria::platform
