// dimoria-fixture-show DIR [VARIANT...]: writes the console tests' fixture
// show into DIR. The variants add to it for the tests that need more: see
// the usage text.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "data/cue_line.h"
#include "shell/console_test_support.h"

namespace {

// Goes to stdout for --help and to stderr after a usage error. The variant words listed here are
// matched one by one in main, so a new variant needs a change in both places and a branch in the
// edit callback.
constexpr const char* kUsage =
    "usage: dimoria-fixture-show DIR [autostart] [scenes] [reports] [slowfade] [long]\n"
    "                            [sevencues] [togglecues] [wirefade] [timecode]\n"
    "       dimoria-fixture-show --help\n"
    "Writes a small show into DIR as its ten DMRDATA files: scene 1 \"FULL\"\n"
    "(channels 1-10 at full), scene 2 \"HALF\" (channel 11 at half) and cue\n"
    "program 1: at 1.0 s a cut to scene 1, at 3.0 s a 1 s fade to scenes 1+2.\n"
    "  autostart  its settings start the weekly timer when the console starts\n"
    "  scenes     scenes 3 to 6 in slots 2 to 5, channel 1 at ten times the number\n"
    "  reports    chases, timer lines and patch entries of every kind for the reports\n"
    "  slowfade   scene 2 of program 1 fades in over 30 s instead of 1 s\n"
    "  long       program 2: 457 blank cues 1 s apart; program 3: 500 of them (full)\n"
    "  sevencues  program 2: seven cues 1 s apart, cue k a 0.5 s fade to scene 20 + k\n"
    "             (DMX channel 20 + k at full alone)\n"
    "  togglecues program 3: two cut cues, scene 1 (channels 1-10 full), then dark\n"
    "  wirefade   program 1 is only a 5 s linear fade to scene 1 at 1.0 s (the\n"
    "             wire measurement's fade of channel 1)\n"
    "  timecode   program 4: 499 cuts 1.5 s apart, scene 1 and dark in turn, from 1.5 s\n"
    "Existing files in DIR are replaced.\n";

// Scene n goes into slot n - 1, since slots count from 0: scene 3 lands in slot 2 with raw level
// 30 on channel 1, scene 6 in slot 5 with 60.
void addScenes(dimoria::data::Show& show) {
  for (int number = 3; number <= 6; ++number) {
    dimoria::data::Scene scene{};
    scene.number = static_cast<std::int16_t>(number);
    std::snprintf(scene.name, sizeof scene.name, "S%d", number);
    scene.levels[0] = static_cast<dimoria::data::Level>(10 * number);
    show.store.putSceneRecord(number - 1, scene);
  }
}

// Program 2: cue k (1 to 7) at k seconds fades to scene 20 + k over 0.5 s.
void addSevenCues(dimoria::data::Show& show) {
  using namespace dimoria::data;
  // The scenes must exist in the slots that the cue lines below refer to. For k = 1 this is scene
  // 21 in slot 10, with levels[20], DMX channel 21, at 255.
  for (int k = 1; k <= 7; ++k) {
    Scene scene{};
    scene.number = static_cast<std::int16_t>(20 + k);
    std::snprintf(scene.name, sizeof scene.name, "CUE%d", k);
    scene.levels[19 + k] = 255;
    show.store.putSceneRecord(9 + k, scene);
  }
  // Program numbers count from 0 here, so 1 is program 2. Editing goes through half 0 of the cue
  // buffer: load, change the lines, recompute the flags, store.
  show.store.loadProgram(1, 0);
  CueProgram& program = show.cueBuffer.halves[0];
  for (int k = 1; k <= 7; ++k) {
    CueLine& line = program.lines[k - 1];
    std::memset(&line, 0, sizeof line);
    line.type = CueScene;
    // Start times are in tenths of a second: k = 3 gives 30, which is 3.0 s.
    line.startTime = 10 * k;
    // A crossfade of 25 ticks of 20 ms takes 0.5 s. Slot 9 + k is the one filled above, and -1
    // leaves the other two scene places empty.
    line.body.scene = {25, 'N', static_cast<std::int16_t>(9 + k), -1, -1, {0, 0}};
  }
  // The flags are derived from the lines, so this belongs after the last line edit and before the
  // store.
  recomputeStateFlags(program);
  show.store.storeProgram(1);
}

// Program 3: a cut to scene 1, then a cut to dark; every GO changes the
// stage (with repeat, for as long as GOs come).
void addToggleCues(dimoria::data::Show& show) {
  using namespace dimoria::data;
  show.store.loadProgram(2, 0);
  CueProgram& program = show.cueBuffer.halves[0];
  for (int k = 0; k < 2; ++k) {
    CueLine& line = program.lines[k];
    std::memset(&line, 0, sizeof line);
    line.type = CueScene;
    line.startTime = 10 * (k + 1);
    // Zero ticks make the cue a cut. The first cue, at 1.0 s, takes slot 0 (scene 1); the second,
    // at 2.0 s, has no scene in any place, which is dark.
    line.body.scene = {0, 'N', static_cast<std::int16_t>(k == 0 ? 0 : -1), -1, -1, {0, 0}};
  }
  recomputeStateFlags(program);
  show.store.storeProgram(2);
}

// Writes straight into the show's tables, without the cue buffer. The entries mix ordinary values
// with edge cases: a step outside the pool, a timer without time or program, and the first and
// last patch entries.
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
  // One bit per weekday, from bit 0 for Sunday to bit 6 for Saturday: 0x22 is bits 1 and 5.
  first.days = 0x22;         // Monday and Friday
  // Tenths of a second since midnight: 9 h 30 min 15 s is 34215 s.
  first.startTime = 342150;  // 09:30:15
  first.program = 0;
  first.topLine = 0;
  first.endLine = 3;
  first.mode = RunOnce;
  TimerEntry& second = show.timers[1];
  second.days = 0x41;  // Sunday and Saturday
  second.startTime = kNoTime;
  second.program = -1;
  show.patch.patch[0] = kPatchNone;
  show.patch.patch[511] = kPatchFull;
  show.cueNumbers.numbers[0][2] = 25;  // cue 2.5
}

// Program 4 for the timecode measurements: line k (k from 0) at
// 1.5 (k + 1) s cuts to scene 1 (slot 0) when k is even, to dark when odd.
void addTimecodeProgram(dimoria::data::Show& show) {
  using namespace dimoria::data;
  show.store.loadProgram(3, 0);
  CueProgram& program = show.cueBuffer.halves[0];
  std::memset(static_cast<void*>(&program), 0, sizeof program);
  for (int k = 0; k < 499; ++k) {
    CueLine& line = program.lines[k];
    line.type = CueScene;
    // The last line, k = 498, starts at 7485 tenths, 748.5 s; its k is even, so the program ends
    // on scene 1.
    line.startTime = 15 * (k + 1);
    line.body.scene.curve = 'N';
    line.body.scene.crossTicks = 0;
    line.body.scene.slotA = static_cast<std::int16_t>(k % 2 == 0 ? 0 : -1);
    line.body.scene.slotB = -1;
    line.body.scene.slotC = -1;
  }
  recomputeStateFlags(program);
  show.store.storeProgram(3);
}

// Program `p` made of `lines` blank cues, line k at k seconds.
void addBlankProgram(dimoria::data::Show& show, int p, int lines) {
  using namespace dimoria::data;
  // Both p and the line index count from 0, so p = 1 is program 2 and its first cue starts at 0 s.
  // The line count is not checked; a program holds 500 lines.
  show.store.loadProgram(p, 0);
  CueLine* line = show.cueBuffer.halves[0].lines;
  for (int k = 0; k < lines; ++k) {
    std::memset(static_cast<void*>(&line[k]), 0, sizeof line[k]);
    line[k].type = CueBlank;
    line[k].startTime = 10 * k;
  }
  recomputeStateFlags(show.cueBuffer.halves[0]);
  show.store.storeProgram(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    // Flushing here turns a failed write of the help text into exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::set<std::string> variants;
  const char* unknown = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string v = argv[i];
    if (v == "autostart" || v == "scenes" || v == "reports" || v == "slowfade" || v == "long" ||
        v == "sevencues" || v == "togglecues" || v == "wirefade" || v == "timecode") {
      variants.insert(v);
    } else if (!unknown) {
      // Only the first unknown word is kept for the message; repeated known words collapse in the
      // set.
      unknown = argv[i];
    }
  }
  // The argument count is tested first, because argv[1] may be read only when it is there. Any
  // problem ends the program before a file is written.
  const char* problem = argc < 2            ? "no directory given"
                        : argv[1][0] == '-' ? "unknown option"
                        : unknown           ? "unknown variant"
                                            : nullptr;
  if (problem) {
    const char* named = argc >= 2 && argv[1][0] == '-' ? argv[1] : unknown;
    std::fprintf(stderr, "dimoria-fixture-show: %s%s%s\n%s", problem, named ? ": " : "",
                 named ? named : "", kUsage);
    return 2;
  }
  // The order here is fixed, whatever the order on the command line, and it decides between
  // variants that share a program. "long" comes after "sevencues" and "togglecues" and overwrites
  // their cues in programs 2 and 3; "wirefade" blanks the cue that "slowfade" lengthened.
  const auto edit = [&variants](dimoria::data::Show& show) {
    if (variants.count("autostart")) show.settings.autostart = 1;
    if (variants.count("scenes")) addScenes(show);
    if (variants.count("reports")) addReportData(show);
    if (variants.count("sevencues")) addSevenCues(show);
    if (variants.count("togglecues")) addToggleCues(show);
    if (variants.count("slowfade")) {
      show.store.loadProgram(0, 0);
      // 1500 ticks of 20 ms are 30 s.
      show.cueBuffer.halves[0].lines[2].body.scene.crossTicks = 1500;
      dimoria::data::recomputeStateFlags(show.cueBuffer.halves[0]);
      show.store.storeProgram(0);
    }
    if (variants.count("long")) {
      addBlankProgram(show, 1, 457);
      addBlankProgram(show, 2, 500);
    }
    if (variants.count("wirefade")) {
      show.store.loadProgram(0, 0);
      dimoria::data::CueLine* lines = show.cueBuffer.halves[0].lines;
      // 250 ticks of 20 ms turn the cut at 1.0 s into a 5 s fade.
      lines[1].body.scene.crossTicks = 250;
      lines[1].body.scene.curve = 'N';
      // Blanking the cue at 3.0 s keeps it from starting a second fade while the first, from 1.0
      // to 6.0 s, still runs.
      lines[2].type = dimoria::data::CueBlank;
      dimoria::data::recomputeStateFlags(show.cueBuffer.halves[0]);
      show.store.storeProgram(0);
    }
    if (variants.count("timecode")) addTimecodeProgram(show);
  };
  if (!dimoria::shell::writeFixtureShow(argv[1], edit)) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
