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
    "usage: dimoria-fixture-show DIR [autostart|scenes|reports]\n"
    "       dimoria-fixture-show --help\n"
    "Writes a small show into DIR as its ten DMRDATA files: scene 1 \"FULL\"\n"
    "(channels 1-10 at full), scene 2 \"HALF\" (channel 11 at half) and cue\n"
    "program 1: at 1.0 s a cut to scene 1, at 3.0 s a 1 s fade to scenes 1+2.\n"
    "  autostart  its settings start the weekly timer when the console starts\n"
    "  scenes     scenes 3 to 6 in slots 2 to 5, channel 1 at ten times the number\n"
    "  reports    chases, timer lines and patch entries of every kind for the reports\n"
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

void addReportData(dimoria::data::Show& show) {
  using namespace dimoria::data;
  Chase& run = show.chases[0];
  std::memcpy(run.name, "RUN", 4);
  run.stepCount = 3;
  run.steps[0] = 0;
  run.steps[1] = 1;
  run.steps[2] = 2500;  // a slot outside the pool
  Chase& long_ = show.chases[2];
  std::memcpy(long_.name, "ELEVEN", 7);
  long_.stepCount = 11;
  for (int k = 0; k < 11; ++k) long_.steps[k] = static_cast<std::int16_t>(k % 2);
  TimerEntry& first = show.timers[0];
  first.days = 0x22;           // Monday and Friday
  first.startTime = 342150;    // 09:30:15
  first.program = 0;
  first.topLine = 0;
  first.endLine = 3;
  first.mode = RunOnce;
  TimerEntry& second = show.timers[1];
  second.days = 0x41;          // Sunday and Saturday
  second.startTime = kNoTime;
  second.program = -1;
  show.patch.patch[0] = kPatchNone;
  show.patch.patch[511] = kPatchFull;
  show.cueNumbers.numbers[0][2] = 25;  // cue 2.5
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const std::string variant = argc == 3 ? argv[2] : "";
  const bool known =
      variant.empty() || variant == "autostart" || variant == "scenes" || variant == "reports";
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
    if (variant == "reports") addReportData(show);
  };
  if (!dimoria::shell::writeFixtureShow(argv[1], edit)) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
