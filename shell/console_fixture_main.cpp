// dimoria-fixture-show DIR [VARIANT]: writes the console tests' fixture show
// into DIR. The variants add to it for the tests that need more: see the
// usage text.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/console_test_support.h"

namespace {

constexpr const char* kUsage =
    "usage: dimoria-fixture-show DIR [autostart|scenes]\n"
    "       dimoria-fixture-show --help\n"
    "Writes a small show into DIR as its ten DMRDATA files: scene 1 \"FULL\"\n"
    "(channels 1-10 at full), scene 2 \"HALF\" (channel 11 at half) and cue\n"
    "program 1: at 1.0 s a cut to scene 1, at 3.0 s a 1 s fade to scenes 1+2.\n"
    "  autostart  its settings start the weekly timer when the console starts\n"
    "  scenes     scenes 3 to 6 in slots 2 to 5, channel 1 at ten times the number\n"
    "Existing files in DIR are replaced.\n";

void addScenes(dimoria::data::Show& show) {
  for (int number = 3; number <= 6; ++number) {
    dimoria::data::Scene scene{};
    scene.number = static_cast<std::int16_t>(number);
    std::snprintf(scene.name, sizeof scene.name, "S%d", number);
    scene.levels[0] = static_cast<dimoria::data::Level>(10 * number);
    show.store.putSceneRecord(number - 1, scene);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const std::string variant = argc == 3 ? argv[2] : "";
  const bool known = variant.empty() || variant == "autostart" || variant == "scenes";
  const char* problem = argc < 2 ? "no directory given"
                        : argc > 3 ? "too many arguments"
                        : !known ? "unknown variant"
                        : argv[1][0] == '-' ? "unknown option"
                        : nullptr;
  if (problem) {
    const bool named = argc >= 2 && (argv[1][0] == '-' || !known);
    std::fprintf(stderr, "dimoria-fixture-show: %s%s%s\n%s", problem, named ? ": " : "",
                 named ? (known ? argv[1] : argv[2]) : "", kUsage);
    return 2;
  }
  const auto edit = [&variant](dimoria::data::Show& show) {
    if (variant == "autostart") show.settings.autostart = 1;
    if (variant == "scenes") addScenes(show);
  };
  if (!dimoria::shell::writeFixtureShow(argv[1], edit)) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
