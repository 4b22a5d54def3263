// dimoria-fixture-show DIR [autostart]: writes the console tests' fixture
// show into DIR; with "autostart" its settings autostart the weekly timer.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/console_test_support.h"

namespace {

constexpr const char* kUsage =
    "usage: dimoria-fixture-show DIR [autostart]\n"
    "       dimoria-fixture-show --help\n"
    "Writes a small show into DIR as its ten DMRDATA files: scene 1 \"FULL\"\n"
    "(channels 1-10 at full), scene 2 \"HALF\" (channel 11 at half) and cue\n"
    "program 1: at 1.0 s a cut to scene 1, at 3.0 s a 1 s fade to scenes 1+2.\n"
    "With \"autostart\" its settings start the weekly timer when the console\n"
    "starts. Existing files in DIR are replaced.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const bool autostart = argc == 3 && std::strcmp(argv[2], "autostart") == 0;
  const char* problem = argc < 2 ? "no directory given"
                        : argc > 3 ? "too many arguments"
                        : (argc == 3 && !autostart) ? "the second argument can only be autostart"
                        : argv[1][0] == '-' ? "unknown option"
                        : nullptr;
  if (problem) {
    std::fprintf(stderr, "dimoria-fixture-show: %s%s%s\n%s", problem,
                 argc >= 2 && argv[1][0] == '-' ? ": " : "", argc >= 2 && argv[1][0] == '-' ? argv[1] : "",
                 kUsage);
    return 2;
  }
  const auto edit = [autostart](dimoria::data::Show& show) {
    if (autostart) show.settings.autostart = 1;
  };
  if (!dimoria::shell::writeFixtureShow(argv[1], edit)) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
