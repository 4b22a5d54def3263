// dimoria-fixture-show DIR [autostart|scenes]: writes the console tests'
// fixture show into DIR; with "autostart" its settings autostart the weekly
// timer; with "scenes" it also holds scenes 3 to 6 in slots 2 to 5, each
// with channel 1 at ten times its number.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/console_test_support.h"

int main(int argc, char** argv) {
  const bool autostart = argc == 3 && std::strcmp(argv[2], "autostart") == 0;
  const bool scenes = argc == 3 && std::strcmp(argv[2], "scenes") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !autostart && !scenes)) {
    std::fprintf(stderr, "usage: dimoria-fixture-show DIR [autostart|scenes]\n");
    return 2;
  }
  const auto edit = [autostart, scenes](dimoria::data::Show& show) {
    if (autostart) show.settings.autostart = 1;
    if (!scenes) return;
    for (int number = 3; number <= 6; ++number) {
      dimoria::data::Scene scene{};
      scene.number = static_cast<std::int16_t>(number);
      std::snprintf(scene.name, sizeof scene.name, "S%d", number);
      scene.levels[0] = static_cast<dimoria::data::Level>(10 * number);
      show.store.putSceneRecord(number - 1, scene);
    }
  };
  if (!dimoria::shell::writeFixtureShow(argv[1], edit)) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
