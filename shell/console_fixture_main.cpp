// dimoria-fixture-show DIR [autostart | reports]: writes the console tests'
// fixture show into DIR; with "autostart" its settings autostart the weekly
// timer; with "reports" it also holds chases, timer lines and patch entries
// of every kind for the report tests.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/console_test_support.h"

namespace {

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
  const std::string option = argc == 3 ? argv[2] : "";
  if (argc < 2 || argc > 3 || (argc == 3 && option != "autostart" && option != "reports")) {
    std::fprintf(stderr, "usage: dimoria-fixture-show DIR [autostart | reports]\n");
    return 2;
  }
  const auto edit = [&option](dimoria::data::Show& show) {
    if (option == "autostart") show.settings.autostart = 1;
    if (option == "reports") addReportData(show);
  };
  if (!dimoria::shell::writeFixtureShow(argv[1], edit)) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
