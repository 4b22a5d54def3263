#include "platform/system/show_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace dimoria::platform {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShowLock, OneHolderAtATimeAndTheSecondIsToldWhoAndChangesNothing) {
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("dimoria_lock_" + std::to_string(random()));
  fs::create_directories(dir);
  std::string error;
  auto first = ShowLock::take(dir.string(), error);
  ASSERT_TRUE(first) << error;
  const fs::path file = dir / kShowLockName;
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(readAll(file), pid + "\n");
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  // A second open of the lock file, as a second console makes it.
  auto second = ShowLock::take(dir.string(), error);
  EXPECT_FALSE(second);
  EXPECT_NE(error.find("in use by another console (process " + pid + ")"), std::string::npos)
      << error;
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(readAll(file), pid + "\n");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  // Released with its holder; a stale name in the file is no lock.
  first.reset();
  std::ofstream(file, std::ios::trunc) << "999999\n";
  auto third = ShowLock::take(dir.string(), error);
  EXPECT_TRUE(third) << error;
  EXPECT_EQ(readAll(file), pid + "\n");
  third.reset();

  // A directory where no lock file can be made.
  EXPECT_FALSE(ShowLock::take((dir / "missing").string(), error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dimoria::platform
