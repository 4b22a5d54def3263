// dimoria-fixture-show DIR [autostart] [slowfade]: writes the console
// tests' fixture show into DIR; with "autostart" its settings autostart the
// weekly timer; with "slowfade" scene 2 of program 1 fades in over 30 s
// instead of 1 s.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/cue_line.h"
#include "shell/console_test_support.h"

int main(int argc, char** argv) {
  bool autostart = false;
  bool slowFade = false;
  bool bad = argc < 2;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "autostart") == 0) {
      autostart = true;
    } else if (std::strcmp(argv[i], "slowfade") == 0) {
      slowFade = true;
    } else {
      bad = true;
    }
  }
  if (bad) {
    std::fprintf(stderr, "usage: dimoria-fixture-show DIR [autostart] [slowfade]\n");
    return 2;
  }
  const auto edit = [autostart, slowFade](dimoria::data::Show& show) {
    if (autostart) show.settings.autostart = 1;
    if (slowFade) {
      show.store.loadProgram(0, 0);
      show.cueBuffer.halves[0].lines[2].body.scene.crossTicks = 1500;
      dimoria::data::recomputeStateFlags(show.cueBuffer.halves[0]);
      show.store.storeProgram(0);
    }
  };
  if (!dimoria::shell::writeFixtureShow(argv[1], edit)) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
