// dimoria-render: plays cue programs on the engine and the cue runner
// without a screen and prints the output frames.
//
//   dimoria-render [--data DIR] [--ticks N] [--every K] [--control] [--go T,...] RUN...
//   RUN = P[:TOP[:END[:MODE]]]
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "control/cue_runner.h"

namespace dimoria::shell {

struct RenderRun {
  int program = 0;             // 0 to 15 (given as 1 to 16)
  int topLine = 0;             // 0 to 499
  std::optional<int> endLine;  // default: the program's last line
  int mode = data::RunOnce;
};

struct RenderOptions {
  std::optional<std::string> dataDir;  // default: the show directory
  long ticks = 500;
  long every = 1;
  bool control = false;  // print the 300 control-channel levels
  // --go: the runs are in called run and GO is given after the scheduler
  // pass of each of these ticks (ascending; 0 is the pass before tick 1).
  std::optional<std::vector<long>> goTicks;
  bool help = false;  // --help: print the usage, nothing else
  std::vector<RenderRun> runs;
};

const char* renderUsage();

// Parses the arguments after the program name; on failure the reason goes
// to *error and the result is empty.
std::optional<RenderOptions> parseRenderArgs(const std::vector<std::string>& args,
                                             std::string* error);

// Starts every run in order, then one scheduler pass, then for t = 1 to N:
// one tick, the frame printed when t % K == 0, one scheduler pass.
void renderRuns(control::CueRunner& runner, const RenderOptions& options, std::ostream& out);

}  // namespace dimoria::shell
