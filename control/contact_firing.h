// The foreground side of the contact inputs: the main menu and the run
// screens look for the first input the tick marked triggered and act on it
// (black out when asked, start its program).
#pragma once

#include <functional>

#include "control/cue_runner.h"
#include "data/show.h"

namespace dimoria::control {

// What firing a contact needs from the cue runner and the engine.
class ContactActions {
 public:
  virtual ~ContactActions() = default;
  // Sets the player's run range and mode before startRun.
  virtual void setRunRange(int program, std::int16_t topLine, std::int16_t endLine,
                           std::int16_t mode) = 0;
  virtual void startRun(int program) = 0;
  virtual void stopAllCues() = 0;
  virtual void blackoutAll() = 0;
  virtual void setTriggersArmed(bool armed) = 0;
  // Called run: a contact set to a called program is its GO.
  virtual bool called(int /*program*/) { return false; }
  virtual void go(int /*program*/) {}
};

// The actions on the console's own cue runner and engine.
class RunnerContactActions final : public ContactActions {
 public:
  explicit RunnerContactActions(CueRunner& runner) : runner_(runner) {}
  void setRunRange(int program, std::int16_t topLine, std::int16_t endLine,
                   std::int16_t mode) override;
  void startRun(int program) override { runner_.startRun(program); }
  void stopAllCues() override { runner_.stopAllCues(); }
  void blackoutAll() override { runner_.blackoutAll(); }
  void setTriggersArmed(bool armed) override {
    runner_.engine().triggersArmed = armed ? 1 : 0;
    runner_.engine().wakeTick();
  }
  bool called(int program) override { return runner_.called(program); }
  void go(int program) override;

 private:
  CueRunner& runner_;
};

// The lowest entry whose triggerState is 2, -1 when none; `beepOk` sounds
// when one is found.
int firstTriggered(data::Show& show, const std::function<void()>& beepOk);

// Acts on entry i: with `solo` stops all cues and blacks out; with a program
// sets its range and starts it. A program in called run gets a GO instead
// (no solo, no new range: the show goes on by hand). Clears the entry's trigger. Returns 1 when a
// program was started, else 0 (also for i outside 0 to 31, or a program
// number outside 0 to 15 read from a damaged file).
int fireContact(data::Show& show, ContactActions& actions, int i);

// The debug digits of the run screen: marks entry i triggered as the scan
// would. i outside 0 to 31 does nothing.
void markContactTriggered(data::Show& show, int i);

// Start-up: clears the trigger state of every entry.
void clearContactTriggers(data::Show& show);

}  // namespace dimoria::control
