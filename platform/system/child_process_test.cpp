/*
 * Checks how a command text is split into words, and that runCommand starts the program directly,
 * returns its exit code and hands it only the standard descriptors. The splitting is compared with
 * a table; the other tests start real programs and judge them by exit code or by files left in the
 * temporary directory. The descriptor test is built only when DIMORIA_FD_LISTER names a helper
 * program.
 */
#include "platform/system/child_process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/descriptors.h"

namespace dimoria::platform {
namespace {

using Words = std::vector<std::string>;

TEST(ChildProcess, SplitsLikeAShellWithoutExpanding) {
  struct Case {
    std::string text;
    // An empty list means blank text, nullopt means malformed text; runCommand turns both into
    // nullopt. Quotes count as a word even with nothing inside, so x''y stays one word and ""
    // gives an empty one.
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
  // A marker left by an earlier run would fail the check below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto marker = dir / "marker";
  // Through a shell this would create the marker; here ";" and "touch" are
  // plain arguments of echo.
  EXPECT_EQ(runCommand("echo x ; touch " + marker.string()), 0);
  // The exit code alone proves little, since a shell running both commands could return 0 as well.
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::filesystem::remove_all(dir);
}

#ifdef DIMORIA_FD_LISTER
// Descriptors opened without close-on-exec (as liblo and OLA open their
// sockets) never reach a child: it starts with standard input, output and
// error only. The sweep marks such descriptors close-on-exec as well.
TEST(ChildProcess, TheChildInheritsOnlyTheStandardDescriptors) {
  const int plain = ::open("/dev/null", O_RDONLY);
  const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(plain, 0);
  ASSERT_GE(socket, 0);
  ASSERT_FALSE(isCloseOnExec(plain));
  const auto out =
      std::filesystem::temp_directory_path() / ("dimoria_fds_" + std::to_string(::getpid()));
  // runCommand waits for the child, so the list is complete before it is read.
  ASSERT_EQ(runCommand(std::string(DIMORIA_FD_LISTER) + " " + out.string()), 0);
  std::ifstream in(out);
  std::stringstream listed;
  listed << in.rdbuf();
  std::filesystem::remove(out);
  std::string fd;
  int lines = 0;
  while (std::getline(listed, fd)) {
    ++lines;
    EXPECT_TRUE(fd == "0" || fd == "1" || fd == "2") << "the child got descriptor " << fd;
  }
  // An empty or missing list would pass the loop above without a single check.
  EXPECT_GE(lines, 1);

  // Runs after the child has ended, so the result above rests on runCommand closing descriptors
  // and not on this flag.
  markDescriptorsCloseOnExec();
  EXPECT_TRUE(isCloseOnExec(plain));
  EXPECT_TRUE(isCloseOnExec(socket));
  EXPECT_FALSE(setCloseOnExec(1000000));
  ::close(plain);
  ::close(socket);
}
#endif

}  // namespace
}  // namespace dimoria::platform
