// Timer-line starts carried out by the cue runner: the player's run range
// and mode are set, then its run starts.
#pragma once

#include "control/cue_runner.h"
#include "control/weekly_timer.h"
#include "engine/engine.h"

namespace dimoria::control {

class RunnerTimerStarts : public TimerStarts {
 public:
  RunnerTimerStarts(engine::Engine& engine, CueRunner& runner) : engine_(engine), runner_(runner) {}
  void stopAllCues() override { runner_.stopAllCues(); }
  void blackoutAll() override { runner_.blackoutAll(); }
  void startProgram(int program, int topLine, int endLine, int mode) override;

 private:
  engine::Engine& engine_;
  CueRunner& runner_;
};

}  // namespace dimoria::control
