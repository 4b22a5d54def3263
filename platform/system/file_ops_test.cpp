/*
 * Runs the file service against real files in a temporary directory: copies, listings, directory
 * changes, checked reads and replacements of several files. Write faults are injected through the
 * service's test hooks, since a full or failing disk cannot be had on demand. The tests look at
 * the directory as well as the results, because a failed operation must leave the old files whole
 * and no temporary file behind.
 */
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

// Each test gets its own directory with an empty "set" inside, and its own Files, so critical
// errors and injected faults do not carry over to the next test.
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
    // The directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir;
  Files files;
};

std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  // The product alone repeats every 256 bytes, which would make all blocks of 8192 alike. The
  // second term shifts each block by one: byte 0 is 0 and byte 8192 is 1, so a block that is
  // swapped or copied twice shows.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 8192) & 0xff);
  return bytes;
}

TEST_F(FileOpsTest, CopyReplacesTheWholeFileKeepingStampAndModeAndReportsProgress) {
  const std::string data = pattern(20000);
  put("DMRDATA.SCN", data);
  // An old stamp, so that a copy that merely carries the time of its writing fails the comparison
  // below.
  fs::last_write_time(dir / "DMRDATA.SCN",
                      fs::file_time_type::clock::now() - std::chrono::hours(50));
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
  // One call for each block of the 8192-byte buffer, with the running total: 8192, 8192 and the
  // last 3616 bytes.
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{8192, 16384, 20000}));
  EXPECT_EQ(fs::last_write_time(dir / "set/DMRDATA.SCN"), fs::last_write_time(dir / "DMRDATA.SCN"));
  struct stat st {};
  ASSERT_EQ(::stat(path("set/DMRDATA.SCN").c_str(), &st), 0);
  // The mode comes from the replaced file, not from the source.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(names("set"), std::vector<std::string>{"DMRDATA.SCN"}) << "no temporary file stays";
  EXPECT_EQ(files.criticalErrorCode(), kNoCriticalError);

  // An empty source gives an empty file and no progress.
  put("EMPTY", "");
  // The first read already finds the end, so the loop stops before it can report.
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
  // The directory "gone" is never created. The missing parent is what turns the same ENOENT into
  // CriticalNotReady there, while "NONE" in an existing directory records no code. The injected
  // errors strike after `after` bytes of the 30000.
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
    // The record keeps its last code, and a case that expects none would otherwise see the one
    // before it.
    files.criticalErrors().clear();
    files.setCopyWriteErrorForTest(c.injectedError, c.after);
    EXPECT_EQ(files.copyFile(path(c.source), path(c.destination)), c.result);
    files.setCopyWriteErrorForTest(0);
    EXPECT_EQ(files.criticalErrorCode(), c.code);
    EXPECT_EQ(get("set/DST"), "previous show");
    // Neither a half-written temporary file nor a new name may remain.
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
  // Names sort by byte value, so capitals come before small letters and "data_001" follows both
  // names in capitals.
  EXPECT_EQ(order, (std::vector<std::string>{"DATA_002", "DMRDATA.ENV", "data_001", "set"}));

  files.criticalErrors().clear();
  EXPECT_FALSE(files.listDirectory(path("missing")));
  EXPECT_EQ(files.criticalErrorCode(), CriticalNotReady);

  EXPECT_TRUE(files.renameFile(path("DMRDATA.ENV"), path("$DMRDATA.ENV")));
  // The first rename took the source away, so the second has nothing to move.
  EXPECT_FALSE(files.renameFile(path("DMRDATA.ENV"), path("$DMRDATA.ENV")));
  EXPECT_TRUE(files.removeFile(path("$DMRDATA.ENV")));
  // This path names the test directory itself, which still has entries, so it cannot be removed.
  EXPECT_FALSE(files.removeDirectory(path("set/..")));
  EXPECT_TRUE(files.removeDirectory(path("data_001")));
  EXPECT_FALSE(fs::exists(dir / "data_001"));

  const auto free = files.freeSpace(dir.string());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  // From here the set value answers in place of the file system.
  files.setFreeSpaceForTest(1000);
  EXPECT_EQ(files.freeSpace(dir.string()), 1000u);

  const auto stamp = files.modificationTime(path("DATA_002"));
  ASSERT_TRUE(stamp);
  // Catches a year left counting from 1900, which would be a little over 100.
  EXPECT_GE(stamp->year, 2020);
  EXPECT_FALSE(files.modificationTime(path("missing")));
}

}  // namespace
}  // namespace dimoria::platform

namespace dimoria::platform {
namespace {

// Reading a file someone else wrote never blocks: a FIFO (which an open
// without O_NONBLOCK waits on for ever), a directory and a file of the
// wrong size are told apart from a right one, without hanging.
TEST_F(FileOpsTest, CheckedReadsAndCopiesTellBadFilesApartWithoutBlocking) {
  put("RIGHT", pattern(512));
  put("SHORT", pattern(100));
  ASSERT_EQ(::mkfifo(path("FIFO").c_str(), 0600), 0);
  fs::create_directory(dir / "DIR");
  fs::create_symlink(dir / "RIGHT", dir / "LINK");
  // Set back by 30 hours so that the time checked at the end must come from the file and not from
  // the clock.
  fs::last_write_time(dir / "RIGHT", fs::file_time_type::clock::now() - std::chrono::hours(30));
  struct Case {
    const char* name;
    FileCheck check;
    std::uint64_t size;
  };
  for (const Case& c :
       {Case{"RIGHT", FileCheck::Ok, 512}, Case{"LINK", FileCheck::Ok, 512},
        Case{"SHORT", FileCheck::WrongSize, 100}, Case{"FIFO", FileCheck::NotRegular, 0},
        Case{"DIR", FileCheck::NotRegular, 0}, Case{"NONE", FileCheck::Missing, 0}}) {
    SCOPED_TRACE(c.name);
    const CheckedFile read = files.readCheckedFile(path(c.name), 512);
    EXPECT_EQ(read.check, c.check);
    // A file of the wrong size reports the size it has, 100 for SHORT, while a FIFO or a directory
    // reports 0 whatever the system says.
    EXPECT_EQ(read.size, c.size);
    EXPECT_EQ(read.bytes.size(), c.check == FileCheck::Ok ? 512u : 0u);
  }
  const CheckedFile link = files.readCheckedFile(path("LINK"), 512);
  EXPECT_EQ(std::string(link.bytes.begin(), link.bytes.end()), pattern(512));
  struct stat st {};
  ASSERT_EQ(::stat(path("RIGHT").c_str(), &st), 0);
  // The time is that of the file behind the link, not of the link itself.
  EXPECT_EQ(link.modified.seconds, st.st_mtim.tv_sec);

  // The plain reads and the copy refuse a FIFO as a file that cannot be
  // opened, at once.
  char byte = 0;
  EXPECT_FALSE(files.readFile(path("FIFO"), &byte, 1).opened);
  // The source is refused before a temporary file is made, so nothing appears in "set".
  EXPECT_EQ(files.copyFile(path("FIFO"), path("set/COPY")), CopyResult::SourceNotOpened);
  EXPECT_FALSE(fs::exists(dir / "set/COPY"));
}

// Files written together take the times they are given, and nothing is
// renamed when the journal of the renames cannot be written.
TEST_F(FileOpsTest, AReplacementKeepsGivenTimesAndNeedsItsJournal) {
  put("set/A", "old a");
  put("set/B", "old b");
  // A time long past, which a file just written could not carry by chance.
  const FileTime saved{1'000'000'000, 0};
  {
    // Two files, because a single rename is committed without a journal.
    FileReplacement replacement(files);
    ASSERT_TRUE(replacement.add(path("set/A"), "new a", 5, &saved));
    ASSERT_TRUE(replacement.add(path("set/B"), "new b", 5, &saved));
    ASSERT_TRUE(replacement.commit());
  }
  EXPECT_EQ(get("set/A"), "new a");
  EXPECT_EQ(get("set/B"), "new b");
  struct stat st {};
  ASSERT_EQ(::stat(path("set/B").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, saved.seconds);

  // A directory where the journal goes: it cannot be written.
  fs::create_directory(dir / "set" / kReplacementJournal);
  FileReplacement replacement(files);
  ASSERT_TRUE(replacement.add(path("set/A"), "third", 5));
  ASSERT_TRUE(replacement.add(path("set/B"), "third", 5));
  // The journal is written before the first rename, so its failure leaves both old files in place
  // and discards both staged copies.
  EXPECT_FALSE(replacement.commit());
  EXPECT_EQ(get("set/A"), "new a");
  EXPECT_EQ(get("set/B"), "new b");
  // The journal's name here is the directory made above; the staged temporary files are gone.
  EXPECT_EQ(names("set"), (std::vector<std::string>{kReplacementJournal, "A", "B"}));
}

}  // namespace
}  // namespace dimoria::platform
