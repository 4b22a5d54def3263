#include "platform/system/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace dimoria::platform {
namespace {

using Words = std::vector<std::string>;

TEST(ChildProcess, SplitsLikeAShellWithoutExpanding) {
  struct Case {
    std::string text;
    std::optional<Words> words;
  } cases[] = {
      {"", Words{}},
      {"   ", Words{}},
      {"qltv", Words{"qltv"}},
      {"  a  b\tc ", Words{"a", "b", "c"}},
      {"'a b' \"c d\"", Words{"a b", "c d"}},
      {"x''y \"\"", Words{"xy", ""}},
      {"a\\ b", Words{"a b"}},
      {"\"q\\\"s\"", Words{"q\"s"}},
      {"echo $HOME; rm -rf *", Words{"echo", "$HOME;", "rm", "-rf", "*"}},
      {"'open", std::nullopt},
      {"tail\\", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommand(c.text), c.words) << c.text;
}

TEST(ChildProcess, RunsWithoutAShellAndReportsTheExitCode) {
  EXPECT_EQ(runCommand("true"), 0);
  EXPECT_EQ(runCommand("false"), 1);
  EXPECT_EQ(runCommand("sh -c 'exit 7'"), 7);
  EXPECT_EQ(runCommand(""), std::nullopt);
  EXPECT_EQ(runCommand("'unterminated"), std::nullopt);
  const auto missing = runCommand("/nonexistent/dimoria-no-such-program");
  EXPECT_TRUE(!missing || *missing == 127);
}

TEST(ChildProcess, ShellSyntaxInTheTextIsNotRun) {
  const auto dir = std::filesystem::temp_directory_path() / "dimoria_child_process_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto marker = dir / "marker";
  // Through a shell this would create the marker; here ";" and "touch" are
  // plain arguments of echo.
  EXPECT_EQ(runCommand("echo x ; touch " + marker.string()), 0);
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dimoria::platform
