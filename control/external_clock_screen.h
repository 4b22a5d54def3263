// The external-clock run screen (main menu F6): the run desk, with armed
// programs following timecode from outside. F5 arms the selected program,
// F6 releases it; the timecode, its rate and whether it is locked,
// freewheeling or stopped are shown under the level grid. Contact inputs
// arm the programs they start; the weekly timer keeps working.
#pragma once

#include <memory>

#include "control/run_screen.h"
#include "control/screen_services.h"
#include "control/timecode_follow.h"
#include "ui/screen.h"

namespace dimoria::control {

class ExternalClockScreen final : public ui::Screen {
 public:
  explicit ExternalClockScreen(ScreenServices& s);
  ~ExternalClockScreen() override;

  void open() override;
  bool key(std::uint16_t key) override;
  void draw() override;
  void close() override;
  void pass() override;

  TimecodeFollower& follower() { return *follower_; }

 private:
  class ArmingContacts;
  void drawTimecode();

  ScreenServices& c_;
  std::unique_ptr<TimecodeFollower> follower_;
  std::unique_ptr<ArmingContacts> contacts_;
  std::unique_ptr<RunDesk> desk_;
  int n_ = 0;
  int idle_ = data::kPrograms;
};

// The follow options [timecode] gives.
FollowOptions followOptions(const platform::Config& config);

// Runs the screen until the operator leaves.
void runExternalClock(ScreenServices& s);

}  // namespace dimoria::control
