/*
 * Narrows the line numbers and mode to the 16-bit fields of a zeroed ProgramRun, which must reach
 * the engine before the run starts.
 */
#include "control/timer_starts.h"

namespace dimoria::control {

void RunnerTimerStarts::startProgram(int program, int topLine, int endLine, int mode) {
  data::ProgramRun range{};
  range.topLine = static_cast<std::int16_t>(topLine);
  range.endLine = static_cast<std::int16_t>(endLine);
  range.mode = static_cast<std::int16_t>(mode);
  engine_.setRunRange(program, range);
  runner_.startRun(program);
}

}  // namespace dimoria::control
