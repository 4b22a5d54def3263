#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace dimoria::shell {
namespace {

TEST(CommandLine, Switches) {
  struct Case {
    std::vector<std::string> arguments;
    bool k, x;
    int refused;
  } cases[] = {
      {{}, false, false, 0},
      {{"-K"}, true, false, 0},
      {{"-k"}, true, false, 0},
      {{"-x", "-X", "-x"}, false, true, 0},
      {{"-k", "-x"}, true, true, 0},
      {{"/K", "K", "show"}, false, false, 0},  // not switches: ignored
      {{"-Kfoo"}, true, false, 0},             // only the first character selects
      {{"-Z"}, false, false, 1},
      {{"-Z", "-Q"}, false, false, 2},
      {{"-Z", "-k", "-"}, true, false, 2},     // a bare "-" is not understood
      {{"-é"}, false, false, 1},
  };
  for (const auto& c : cases) {
    int calls = 0;
    const CommandLine line = parseCommandLine(c.arguments, [&] { ++calls; });
    EXPECT_EQ(line.optionK, c.k) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.optionX, c.x) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.refused, c.refused) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(calls, c.refused);
    EXPECT_EQ(line.accepted(), c.refused == 0);
  }
}

}  // namespace
}  // namespace dimoria::shell
