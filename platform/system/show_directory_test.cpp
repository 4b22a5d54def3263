#include "platform/system/show_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace dimoria::platform {
namespace {

TEST(ShowDirectory, ResolutionOrder) {
  const struct {
    const char* dimoriaHome;
    const char* xdg;
    const char* home;
    std::optional<std::string> expected;
  } cases[] = {
      {"/shows/main", "/xdg", "/home/op", "/shows/main"},
      {nullptr, "/xdg", "/home/op", "/xdg/dimoria"},
      {"", "/xdg", "/home/op", "/xdg/dimoria"},
      {nullptr, nullptr, "/home/op", "/home/op/.local/share/dimoria"},
      {nullptr, "", "/home/op", "/home/op/.local/share/dimoria"},
      {nullptr, "relative", "/home/op", "/home/op/.local/share/dimoria"},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(showDirectoryFrom(c.dimoriaHome, c.xdg, c.home), c.expected);
  }
}

TEST(ShowDirectory, CreatedWhenMissingAndFailureReported) {
  namespace fs = std::filesystem;
  std::random_device random;
  const fs::path base = fs::temp_directory_path() / ("dimoria_home_" + std::to_string(random()));
  const char* saved = std::getenv("DIMORIA_HOME");
  const std::string savedValue = saved ? saved : "";

  ::setenv("DIMORIA_HOME", (base / "shows").c_str(), 1);
  Files files;
  ShowDirectory dir = openShowDirectory(files);
  ASSERT_TRUE(dir.path) << dir.error;
  EXPECT_EQ(*dir.path, (base / "shows").string());
  EXPECT_TRUE(fs::is_directory(base / "shows"));

  fs::create_directories(base);
  {
    std::FILE* f = std::fopen((base / "file").c_str(), "w");
    std::fclose(f);
  }
  ::setenv("DIMORIA_HOME", (base / "file" / "shows").c_str(), 1);
  dir = openShowDirectory(files);
  EXPECT_FALSE(dir.path);
  EXPECT_NE(dir.error.find("file/shows"), std::string::npos) << dir.error;

  if (saved) ::setenv("DIMORIA_HOME", savedValue.c_str(), 1);
  else ::unsetenv("DIMORIA_HOME");
  fs::remove_all(base);
}

}  // namespace
}  // namespace dimoria::platform
