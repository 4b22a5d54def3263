/*
 * Turns a triggered contact entry into actions on the cue runner. firstTriggered picks the lowest
 * marked entry, and its index goes to fireContact, which copies the entry under a read hold, acts
 * on the copy with the gate released, and takes the gate again to clear the trigger. Program
 * starts and GOs run between disarming and re-arming the triggers.
 */
#include "control/contact_firing.h"

#include "control/called_run.h"

namespace dimoria::control {

constexpr std::int16_t kTriggered = 2;

// The run range is the foreground's own: the tick never touches it.
void RunnerContactActions::setRunRange(int program, std::int16_t topLine, std::int16_t endLine,
                                       std::int16_t mode) {
  if (program < 0 || program >= data::kPrograms) return;
  engine::Player& player = runner_.engine().players[program];
  player.topLine = topLine;
  player.endLine = endLine;
  player.mode = mode;
}

void RunnerContactActions::go(int program) { goNext(runner_, program); }

int firstTriggered(data::Show& show, const std::function<void()>& beepOk) {
  int found = -1;
  {
    // The tick writes triggerState under the gate.
    platform::GateReadHold hold(show.gate);
    for (int i = 0; i < data::kContacts; ++i) {
      if (show.contacts[i].triggerState == kTriggered) {
        found = i;
        break;
      }
    }
  }
  // The hold has ended by now, so the callback runs without the gate. An empty function is
  // skipped.
  if (found >= 0 && beepOk) beepOk();
  return found;
}

int fireContact(data::Show& show, ContactActions& actions, int i) {
  if (i < 0 || i >= data::kContacts) return 0;
  data::ContactInput entry;
  {
    platform::GateReadHold hold(show.gate);
    entry = show.contacts[i];
  }
  const int program = entry.program;
  const bool validProgram = program >= 0 && program < data::kPrograms;
  if (validProgram && actions.called(program)) {
    actions.setTriggersArmed(false);
    actions.go(program);
    {
      platform::GateHold hold(show.gate);
      // Cleared before re-arming: a mark set by a later scan is then not wiped out by this write.
      show.contacts[i].triggerState = 0;
    }
    actions.setTriggersArmed(true);
    return 1;
  }
  // Solo does not depend on the program number, so an entry with solo and program -1 is a plain
  // blackout that returns 0.
  if (entry.flags & data::kFlagSolo) {
    actions.stopAllCues();
    actions.blackoutAll();
  }
  // No scan while the program starts, so no input is marked in between.
  actions.setTriggersArmed(false);
  int started = 0;
  if (validProgram) {
    actions.setRunRange(program, entry.topLine, entry.endLine, entry.mode);
    actions.startRun(program);
    started = 1;
  }
  {
    platform::GateHold hold(show.gate);
    show.contacts[i].triggerState = 0;
  }
  actions.setTriggersArmed(true);
  return started;
}

void markContactTriggered(data::Show& show, int i) {
  if (i < 0 || i >= data::kContacts) return;
  platform::GateHold hold(show.gate);
  show.contacts[i].triggerState = kTriggered;
}

void clearContactTriggers(data::Show& show) {
  platform::GateHold hold(show.gate);
  for (auto& entry : show.contacts) entry.triggerState = 0;
}

}  // namespace dimoria::control
