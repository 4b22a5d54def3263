/*
 * Runs the parser over tables of argument lists, each with the flags and refusal count it must
 * give, then looks for key words in the usage text. The callback passed in only counts its calls,
 * so the tests can compare calls with refusals without printing or waiting for a key.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace dimoria::shell {
namespace {

// The mixed rows show that a refusal does not end parsing: in "-Z", "-k", "-" the first and last
// are refused, giving 2, and optionK is still set between them. "-é" counts once although its
// letter takes two bytes in UTF-8, because only the first byte is examined.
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
      {{"-Z", "-k", "-"}, true, false, 2},  // a bare "-" is not understood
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

TEST(CommandLine, LinuxOptions) {
  struct Case {
    std::vector<std::string> arguments;
    // The k column proves both that -k works beside a long option and that --kiosk does not set
    // it.
    bool help, version, check, k;
    int refused;
  } cases[] = {
      {{"--help"}, true, false, false, false, 0},
      {{"--version"}, false, true, false, false, 0},
      {{"-k", "--check"}, false, false, true, true, 0},
      {{"--check", "--help"}, true, false, true, false, 0},
      {{"--HELP"}, false, false, false, false, 1},  // options are exact
      {{"--helpme", "--"}, false, false, false, false, 2},
      {{"--kiosk"}, false, false, false, false, 1},  // not -k by its second letter
      {{"--help=1", "-Z"}, false, false, false, false, 2},
  };
  for (const auto& c : cases) {
    // Starts at zero for each row, so the count can be compared with that row's refusals alone.
    int calls = 0;
    const CommandLine line = parseCommandLine(c.arguments, [&] { ++calls; });
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.help, c.help) << what;
    EXPECT_EQ(line.version, c.version) << what;
    EXPECT_EQ(line.check, c.check) << what;
    EXPECT_EQ(line.optionK, c.k) << what;
    EXPECT_EQ(line.refused, c.refused) << what;
    EXPECT_EQ(calls, c.refused) << what;
  }
}

TEST(CommandLine, UsageSaysWhatTheSwitchesDoInBothLanguages) {
  const std::string usage = usageText();
  // The switch names occur in both halves of the text, so finding them does not prove that both
  // are there; the English and Japanese words do.
  for (const char* piece : {"-K", "-X", "--help", "--version", "--check", "printer",
                            "contact inputs", "使い方", "接点入力", "プリンタ"}) {
    EXPECT_NE(usage.find(piece), std::string::npos) << piece;
  }
}

}  // namespace
}  // namespace dimoria::shell
