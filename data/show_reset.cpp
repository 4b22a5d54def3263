/*
 * Rebuilds the empty show table by table. Settings, chases, contacts, attributes and limits are
 * written under the show's gate, in separate short blocks that let it go between tables, while
 * scenes and programs change through the record store, with half 0 of the cue buffer as the
 * working copy.
 */
#include "data/show_reset.h"

#include <cstring>

#include "data/cue_line.h"
#include "data/patch.h"
#include "data/timer_table.h"

namespace dimoria::data {
namespace {

void setText(char (&field)[21], const char* text) {
  // Clearing all 21 bytes first ends the text with a NUL and leaves no old bytes behind it; text
  // may be 20 characters at most.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, std::strlen(text));
}

}  // namespace

void clearProgram(Show& show, int p) {
  if (p < 0 || p >= kPrograms) return;
  // Loading first matters: the loop below leaves the body bytes alone, so they go back to the
  // store as they were.
  show.store.loadProgram(p, 0);
  CueProgram& program = show.cueBuffer.halves[0];
  for (auto& line : program.lines) {
    line.type = CueEmpty;
    line.startTime = 0;
    line.stateFlags = 0;
  }
  setDefaultCueNumbers(show.cueNumbers, p);
  program.lines[0].type = CueBlank;
  show.store.storeProgram(p);
}

void resetShowData(Show& show) {
  {
    platform::GateHold hold(show.gate);
    SystemSettings& s = show.settings;
    setText(s.version, "1.15");
    s.buzzer = 1;
    s.sendFlavour = 0;
    s.autostart = 0;
    setText(s.dataSetName, "no name");
    for (int i = 0; i < 8; ++i) {
      s.baudCodes[i] = 10;
      s.lineFormats[i] = 3;
    }
    s.contactSensitivity = 0;
    s.reserved0 = 0;
    s.sceneViewMode = 0;
    s.lastProgram = 0;
    std::memset(s.reserved, 0, sizeof s.reserved);
  }
  show.buzzerOn = true;

  for (int slot = 0; slot < kSceneSlots; ++slot) show.store.clearScene(slot);

  {
    platform::GateHold hold(show.gate);
    for (auto& chase : show.chases) {
      std::memset(chase.name, 0, sizeof chase.name);
      chase.stepCount = 0;
      // Zero would name scene slot 0, so an unused step has to be -1.
      for (auto& step : chase.steps) step = -1;
    }
  }

  for (int p = 0; p < kPrograms; ++p) clearProgram(show, p);

  for (auto& line : show.timers) clearTimerLine(line);

  {
    platform::GateHold hold(show.gate);
    for (auto& entry : show.contacts) clearContact(entry);
  }

  patchClear(show);
  patchOneToOne(show);

  {
    platform::GateHold hold(show.gate);
    for (int i = 0; i < kControlChannels; ++i) show.attributes.attribute[i] = 0;
  }

  {
    platform::GateHold hold(show.gate);
    std::memset(show.limits.limit, 255, sizeof show.limits.limit);
  }
}

}  // namespace dimoria::data
