#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/system/files.h"

namespace dimoria::platform {
namespace {

namespace fs = std::filesystem;

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir = fs::temp_directory_path() / ("dimoria_fileops_" + std::to_string(random()));
    fs::create_directories(dir / "set");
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
  std::vector<std::string> names(const std::string& sub) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir / sub)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir;
  Files files;
};

std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 8192) & 0xff);
  return bytes;
}

TEST_F(FileOpsTest, CopyReplacesTheWholeFileKeepingStampAndModeAndReportsProgress) {
  const std::string data = pattern(20000);
  put("DMRDATA.SCN", data);
  fs::last_write_time(dir / "DMRDATA.SCN", fs::file_time_type::clock::now() - std::chrono::hours(50));
  put("set/DMRDATA.SCN", "old");
  ::chmod(path("set/DMRDATA.SCN").c_str(), 0640);

  std::vector<std::uint64_t> seen;
  EXPECT_EQ(files.copyFile(path("DMRDATA.SCN"), path("set/DMRDATA.SCN"),
                           [&](std::uint64_t done, std::uint64_t length) {
                             EXPECT_EQ(length, 20000u);
                             seen.push_back(done);
                           }),
            CopyResult::Copied);
  EXPECT_EQ(get("set/DMRDATA.SCN"), data);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{8192, 16384, 20000}));
  EXPECT_EQ(fs::last_write_time(dir / "set/DMRDATA.SCN"), fs::last_write_time(dir / "DMRDATA.SCN"));
  struct stat st {};
  ASSERT_EQ(::stat(path("set/DMRDATA.SCN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(names("set"), std::vector<std::string>{"DMRDATA.SCN"}) << "no temporary file stays";
  EXPECT_EQ(files.criticalErrorCode(), kNoCriticalError);

  // An empty source gives an empty file and no progress.
  put("EMPTY", "");
  seen.clear();
  EXPECT_EQ(files.copyFile(path("EMPTY"), path("set/EMPTY"),
                           [&](std::uint64_t done, std::uint64_t) { seen.push_back(done); }),
            CopyResult::Copied);
  EXPECT_TRUE(fs::exists(dir / "set/EMPTY"));
  EXPECT_EQ(fs::file_size(dir / "set/EMPTY"), 0u);
  EXPECT_TRUE(seen.empty());
}

TEST_F(FileOpsTest, AFailedCopyLeavesTheOldDestinationWholeAndNamesItsCause) {
  put("SRC", pattern(30000));
  struct Case {
    const char* what;
    const char* source;
    const char* destination;
    int injectedError;
    std::uint64_t after;
    CopyResult result;
    std::int16_t code;
  };
  const Case cases[] = {
      {"source missing", "NONE", "set/DST", 0, 0, CopyResult::SourceNotOpened, kNoCriticalError},
      {"source's medium gone", "gone/SRC", "set/DST", 0, 0, CopyResult::SourceNotOpened,
       CriticalNotReady},
      {"destination's medium gone", "SRC", "gone/DST", 0, 0, CopyResult::NotCreated,
       CriticalNotReady},
      {"disk full mid-copy", "SRC", "set/DST", ENOSPC, 10000, CopyResult::DiskFull,
       kNoCriticalError},
      {"quota full at once", "SRC", "set/DST", EDQUOT, 0, CopyResult::DiskFull, kNoCriticalError},
      {"medium write fault", "SRC", "set/DST", EIO, 8192, CopyResult::WriteFailed,
       CriticalWriteFault},
      {"write-protected", "SRC", "set/DST", EROFS, 0, CopyResult::WriteFailed,
       CriticalWriteProtected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("set/DST", "previous show");
    files.criticalErrors().clear();
    files.setCopyWriteErrorForTest(c.injectedError, c.after);
    EXPECT_EQ(files.copyFile(path(c.source), path(c.destination)), c.result);
    files.setCopyWriteErrorForTest(0);
    EXPECT_EQ(files.criticalErrorCode(), c.code);
    EXPECT_EQ(get("set/DST"), "previous show");
    EXPECT_EQ(names("set"), std::vector<std::string>{"DST"});
  }
}

TEST_F(FileOpsTest, ListingsFreeSpaceAndDirectoryChanges) {
  ASSERT_TRUE(files.makeDirectory(path("DATA_002")));
  ASSERT_TRUE(files.makeDirectory(path("data_001")));
  put("DMRDATA.ENV", "x");
  EXPECT_FALSE(files.makeDirectory(path("DATA_002")));
  const auto listed = files.listDirectory(dir.string());
  ASSERT_TRUE(listed);
  std::vector<std::string> order;
  for (const auto& e : *listed) {
    order.push_back(e.name);
    EXPECT_EQ(e.directory, e.name != "DMRDATA.ENV") << e.name;
    EXPECT_EQ(e.regular, e.name == "DMRDATA.ENV") << e.name;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"DATA_002", "DMRDATA.ENV", "data_001", "set"}));

  files.criticalErrors().clear();
  EXPECT_FALSE(files.listDirectory(path("missing")));
  EXPECT_EQ(files.criticalErrorCode(), CriticalNotReady);

  EXPECT_TRUE(files.renameFile(path("DMRDATA.ENV"), path("$DMRDATA.ENV")));
  EXPECT_FALSE(files.renameFile(path("DMRDATA.ENV"), path("$DMRDATA.ENV")));
  EXPECT_TRUE(files.removeFile(path("$DMRDATA.ENV")));
  EXPECT_FALSE(files.removeDirectory(path("set/..")));
  EXPECT_TRUE(files.removeDirectory(path("data_001")));
  EXPECT_FALSE(fs::exists(dir / "data_001"));

  const auto free = files.freeSpace(dir.string());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  files.setFreeSpaceForTest(1000);
  EXPECT_EQ(files.freeSpace(dir.string()), 1000u);

  const auto stamp = files.modificationTime(path("DATA_002"));
  ASSERT_TRUE(stamp);
  EXPECT_GE(stamp->year, 2020);
  EXPECT_FALSE(files.modificationTime(path("missing")));
}

}  // namespace
}  // namespace dimoria::platform
