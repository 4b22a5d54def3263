/*
 * These tests run the file service against real files in a freshly made temporary directory and
 * check results through the standard library, so that the service is not used to confirm itself.
 * The fixture tests cover lookup, bounded reads, atomic and in-place writes, grouped replacements,
 * time stamps and directories. The protection test stands apart: its helpers run once as the
 * current user and, when that is root, again in a child process as an unprivileged user. An
 * environment variable tells the child which directory to check, and the child's exit status and
 * output carry its verdict back.
 */
#include "platform/system/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

// GoogleTest builds a new fixture object for each test, so neither a recorded error code nor a
// test hook set on `files` carries over to the next one.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps runs going on at the same time out of each other's directories.
    dir = fs::temp_directory_path() / ("dimoria_files_" + std::to_string(random()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the code under test looks at it. An existing file is truncated first.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The iteration order is unspecified, so callers compare only the count or a listing of a single
  // name.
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
  EXPECT_FALSE(files.find(dir.string(), "DMRDATA.EN"));  // no prefix match
  EXPECT_EQ(files.criticalErrorCode(), -1);              // a missing file is no critical error
  // With no match, the requested spelling is returned for a file yet to be created; with a match,
  // the next check gets the spelling on disk.
  EXPECT_EQ(files.pathFor(dir.string(), "DMRDATA.CUE"), path("DMRDATA.CUE"));
  EXPECT_EQ(files.pathFor(dir.string(), "DMRDATA.ENV"), path("dmrdata.env"));
}

TEST_F(FilesTest, ReadIsBoundedByTheTableSize) {
  put("F", "abcdef");
  char buffer[10];
  // The filler makes an overrun visible: reading 4 bytes of "abcdef" must give "abcd" and leave
  // the fifth byte as '#'.
  std::memset(buffer, '#', sizeof buffer);
  ReadResult r = files.readFile(path("F"), buffer, 4);  // longer file
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.length, 4u);
  EXPECT_EQ(std::string(buffer, 5), "abcd#");
  std::memset(buffer, '#', sizeof buffer);
  r = files.readFile(path("F"), buffer, 10);  // shorter file
  EXPECT_EQ(r.length, 6u);
  EXPECT_EQ(std::string(buffer, 7), "abcdef#");
  // Six bytes less an offset of 4 leave 2 to read, although 10 were asked for.
  r = files.readAt(path("F"), 4, buffer, 10);
  EXPECT_EQ(r.length, 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  // An offset beyond the end is an empty read, not a failure to open.
  r = files.readAt(path("F"), 100, buffer, 10);  // past the end
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.length, 0u);
  r = files.readFile(path("missing"), buffer, 10);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(files.criticalErrorCode(), -1);
}

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFile) {
  put("F", "old contents that are longer");
  // The new contents are shorter than the old, so a write that failed to cut the file would leave
  // a visible tail.
  ASSERT_TRUE(files.writeFileAtomic(path("F"), "new", 3));
  EXPECT_EQ(get("F"), "new");
  ASSERT_TRUE(files.writeFileAtomic(path("G"), "created", 7));
  EXPECT_EQ(get("G"), "created");
  EXPECT_EQ(entries().size(), 2u);  // no temporary file is left
}

TEST_F(FilesTest, AnInterruptedAtomicWriteLeavesTheOldFile) {
  put("F", "old");
  // The hook makes the write fail with EIO, which is expected to be recorded as a write fault. It
  // stays set until it is switched off below.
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
  // Cleared between the checks, so that the code seen next can only come from the next call.
  files.criticalErrors().clear();
  char byte;
  EXPECT_FALSE(files.readFile(path("gone/F"), &byte, 1).opened);
  // A missing directory records "not ready", whereas a missing file in an existing directory
  // records nothing.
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
  // The directory loses its write permission too, so no new file can be made beside F. The execute
  // bit stays because F could not be reached without it.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  files.criticalErrors().clear();
  EXPECT_FALSE(files.writeFileAtomic(path("F"), "new", 3));
  EXPECT_EQ(files.criticalErrorCode(), CriticalWriteProtected);
  // Restored before the end, since TearDown could not remove F from a directory without write
  // permission.
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(get("F"), "old");
}

// Several files replaced together: nothing changes until the commit, a
// replacement dropped without one leaves no file behind, and a kill inside
// the renames is finished at the next start from the journal.
TEST_F(FilesTest, ReplacementsOfSeveralFilesAreAllOrNothing) {
  const std::vector<std::string> names = {"A", "B", "C"};
  for (const auto& n : names) put(n, "old " + n);
  {
    FileReplacement r(files);
    // The string holding the new contents dies with this statement, so add() must be finished with
    // the bytes when it returns. The size 5 is the length of "new A".
    for (const auto& n : names) ASSERT_TRUE(r.add(path(n), ("new " + n).data(), 5));
    for (const auto& n : names) EXPECT_EQ(get(n), "old " + n);
  }
  EXPECT_EQ(entries().size(), 3u);  // dropped: the temporary files are gone
  for (const auto& n : names) EXPECT_EQ(get(n), "old " + n);

  // Stops before the first, second and third rename. With stop = 1, one file is already renamed
  // when commit() gives up, and the recovery must rename the other 3 - 1 = 2.
  for (int stop = 0; stop <= 2; ++stop) {
    for (const auto& n : names) put(n, "old " + n);
    files.setStopAfterRenames(stop);
    {
      FileReplacement r(files);
      for (const auto& n : names) ASSERT_TRUE(r.add(path(n), ("new " + n).data(), 5));
      // After this failure the destructor must not remove the remaining temporary files, because
      // the journal still refers to them and the recovery needs them.
      EXPECT_FALSE(r.commit());
    }
    EXPECT_TRUE(fs::exists(dir / kReplacementJournal)) << stop;
    // A new object stands for the next start of the program: it knows nothing of the replacement
    // except what the journal says.
    Files next;
    EXPECT_EQ(next.finishInterruptedReplacement(dir.string()), 3 - stop);
    for (const auto& n : names) EXPECT_EQ(get(n), "new " + n) << stop;
    EXPECT_EQ(entries().size(), 3u) << stop;  // no journal, no temporary file
  }

  // A journal cut short, or naming files it did not write, renames nothing.
  put("A", "old A");
  put("B", "old B");
  put(".A.tmp1_1", "new A");
  put(".elsewhere", "new B");
  // A journal holds pairs of lines, the temporary path and then its target, closed by a line
  // "end". Without that last line it counts as cut short.
  put(kReplacementJournal, path(".A.tmp1_1") + "\n" + path("A") + "\n");
  EXPECT_EQ(files.finishInterruptedReplacement(dir.string()), 0);
  EXPECT_EQ(get("A"), "old A");
  // This one is complete, but the source lacks the name form of a temporary file, so its pair is
  // refused.
  put(kReplacementJournal, path(".elsewhere") + "\n" + path("B") + "\nend\n");
  EXPECT_EQ(files.finishInterruptedReplacement(dir.string()), 0);
  EXPECT_EQ(get("B"), "old B");
  EXPECT_FALSE(fs::exists(dir / kReplacementJournal));
  EXPECT_EQ(files.finishInterruptedReplacement(dir.string()), 0);  // none there
}

TEST_F(FilesTest, ModificationTimeIsTheEvenSecondBelow) {
  put("F", "x");
  // The odd second 37 must be rounded down to 36, as checked below.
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
  // An existing path counts as success only when it is a directory.
  EXPECT_FALSE(files.createDirectory(path("plain")));
  EXPECT_FALSE(files.createDirectory(path("plain/sub")));
}

// ---- protection of whole-file saves --------------------------------------------
//
// Run as root, the test also runs itself as the unprivileged user 65534
// through setpriv, on a directory of that user's, with root's files in it.

constexpr const char* kProtectionDirVariable = "DIMORIA_FILES_PROTECTION_DIR";
// The setpriv command below spells out the same number, so the two must change together.
constexpr uid_t kNobody = 65534;

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails
// without an exception.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mode is set after writing, so the umask has no say in it and a file can be filled before it
// becomes read-only.
void writeText(const fs::path& file, const std::string& bytes, fs::perms mode) {
  std::ofstream(file, std::ios::binary) << bytes;
  fs::permissions(file, mode);
}

// The listing must match exactly, so a leftover temporary file fails the check just as a missing
// name does.
bool onlyNames(const fs::path& dir, std::vector<std::string> names) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename());
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  return found == names;
}

// The checks every user makes in a directory of its own.
void checkProtectionAsThisUser(const fs::path& dir) {
  const bool root = ::geteuid() == 0;
  Files files;
  const auto perms = [](const fs::path& p) { return fs::status(p).permissions(); };
  const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;

  // The mode is kept (not the umask's 0644).
  writeText(dir / "MODE", "old", rw);
  ASSERT_TRUE(files.writeFileAtomic((dir / "MODE").string(), "new", 3));
  EXPECT_EQ(readAll(dir / "MODE"), "new");
  EXPECT_EQ(perms(dir / "MODE"), rw);

  // A symbolic link is written through; it stays a link. One pointing at
  // a file not there yet creates the file.
  fs::create_directories(dir / "real");
  writeText(dir / "real" / "TARGET", "old", rw);
  // A relative link is resolved from the directory holding the link, not from the working
  // directory. The link further down uses an absolute path, so both forms are covered.
  fs::create_symlink("real/TARGET", dir / "LINK");
  ASSERT_TRUE(files.writeFileAtomic((dir / "LINK").string(), "through", 7));
  EXPECT_TRUE(fs::is_symlink(dir / "LINK"));
  EXPECT_EQ(readAll(dir / "real" / "TARGET"), "through");
  fs::create_symlink(dir / "real" / "LATER", dir / "DANGLING");
  ASSERT_TRUE(files.writeFileAtomic((dir / "DANGLING").string(), "made", 4));
  EXPECT_TRUE(fs::is_symlink(dir / "DANGLING"));
  EXPECT_EQ(readAll(dir / "real" / "LATER"), "made");
  EXPECT_TRUE(onlyNames(dir / "real", {"TARGET", "LATER"}));

  // A read-only file: refused as write-protected for a user, written (and
  // left read-only) for root, exactly as a write in place would be.
  writeText(dir / "RO", "old", fs::perms::owner_read);
  files.criticalErrors().clear();
  // Writes the letter already at offset 0, so "old" stays the expected content whether or not the
  // write is allowed.
  const bool inPlace = files.writeAt((dir / "RO").string(), 0, "o", 1);
  EXPECT_EQ(inPlace, root);
  files.criticalErrors().clear();
  EXPECT_EQ(files.writeFileAtomic((dir / "RO").string(), "new", 3), root);
  if (root) {
    EXPECT_EQ(readAll(dir / "RO"), "new");
  } else {
    EXPECT_EQ(files.criticalErrorCode(), CriticalWriteProtected);
    EXPECT_EQ(readAll(dir / "RO"), "old");
  }
  EXPECT_EQ(perms(dir / "RO"), fs::perms::owner_read);
  EXPECT_TRUE(onlyNames(dir, {"MODE", "real", "LINK", "DANGLING", "RO"}));
  fs::remove(dir / "MODE");
  fs::remove(dir / "LINK");
  fs::remove(dir / "DANGLING");
  fs::remove(dir / "RO");
  fs::remove_all(dir / "real");
}

// As the unprivileged user, on root's files (made by the parent): one it
// may not write is refused; one it may write stays root's.
void checkRootsFilesAsAUser(const fs::path& dir) {
  Files files;
  // A failed ASSERT leaves only this helper; the caller goes on with its other checks, and the
  // test still counts as failed.
  ASSERT_NE(::geteuid(), 0u);
  // The user owns the directory and could rename a new file over this one, so the refusal has to
  // come from checking the permission of the file itself.
  EXPECT_FALSE(files.writeFileAtomic((dir / "ROOTS").string(), "new", 3));
  EXPECT_EQ(files.criticalErrorCode(), CriticalWriteProtected);
  EXPECT_EQ(readAll(dir / "ROOTS"), "old");
  files.criticalErrors().clear();
  ASSERT_TRUE(files.writeFileAtomic((dir / "SHARED").string(), "new!", 4));
  EXPECT_EQ(readAll(dir / "SHARED"), "new!");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "SHARED").c_str(), &st), 0);
  // An unprivileged process cannot give a file to root, so owner 0 shows that the existing file
  // was rewritten and not replaced by a new one.
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST(FilesProtection, WholeFileSavesHonourModeOwnerAndLinks) {
  if (const char* child = std::getenv(kProtectionDirVariable)) {
    // The unprivileged run started below.
    const fs::path dir(child);
    checkRootsFilesAsAUser(dir);
    // A separate directory is needed because the helper expects exactly its own names, and ROOTS
    // and SHARED already lie in `dir`.
    fs::create_directories(dir / "own");
    checkProtectionAsThisUser(dir / "own");
    return;
  }
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("dimoria_protect_" + std::to_string(random()));
  fs::create_directories(dir / "self");
  checkProtectionAsThisUser(dir / "self");
  // The rest needs chown and a change of user, which only root can do.
  if (::geteuid() != 0) {
    fs::remove_all(dir);
    return;
  }

  // As root: another user's file keeps its owner.
  Files files;
  writeText(dir / "THEIRS", "old", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(::chown((dir / "THEIRS").c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(files.writeFileAtomic((dir / "THEIRS").string(), "new", 3));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "THEIRS").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(readAll(dir / "THEIRS"), "new");

  // The same checks as the unprivileged user.
  if (::access("/usr/bin/setpriv", X_OK) != 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "setpriv is not installed: the unprivileged run was skipped";
  }
  const fs::path userDir = dir / "user";
  fs::create_directories(userDir);
  writeText(userDir / "ROOTS", "old",
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  writeText(userDir / "SHARED", "old",
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  // Only the directory changes hands; the two files inside stay root's, which the child's checks
  // depend on.
  ASSERT_EQ(::chown(userDir.c_str(), kNobody, kNobody), 0);
  fs::permissions(dir, fs::perms::all);  // the user must reach its directory
  char self[4096] = {};
  // readlink does not terminate its result; the zeroed buffer and the byte held back do.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string out = (dir / "user.out").string();
  // The assignment in front sets the variable for this one command, and the filter limits the
  // child to this suite. The shell opens the output file before setpriv changes the user.
  const std::string command = std::string(kProtectionDirVariable) + "=" + userDir.string() +
                              " /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
                              self + " --gtest_filter=FilesProtection.* >" + out + " 2>&1";
  // system() returns a wait status, so a normal exit has to be established before the exit code is
  // taken from it.
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readAll(out);
  // A run whose filter matches no test can also exit with 0, so the summary line must confirm that
  // one test really passed.
  EXPECT_NE(readAll(out).find("[  PASSED  ] 1 test"), std::string::npos) << readAll(out);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dimoria::platform
