// dimoria-fixture-show DIR [autostart]: writes the console tests' fixture
// show into DIR; with "autostart" its settings autostart the weekly timer.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/console_test_support.h"

int main(int argc, char** argv) {
  const bool autostart = argc == 3 && std::strcmp(argv[2], "autostart") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !autostart)) {
    std::fprintf(stderr, "usage: dimoria-fixture-show DIR [autostart]\n");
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
