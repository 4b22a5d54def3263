#include "disk/data_init.h"

#include <cstring>

#include "data/cue_line.h"
#include "data/patch.h"
#include "data/timer_table.h"

namespace dimoria::disk {
namespace {

void setText(char (&field)[21], const char* text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, std::strlen(text));
}

}  // namespace

void clearProgram(data::Show& show, int p) {
  if (p < 0 || p >= data::kPrograms) return;
  show.store.loadProgram(p, 0);
  data::CueProgram& program = show.cueBuffer.halves[0];
  for (auto& line : program.lines) {
    line.type = data::CueEmpty;
    line.startTime = 0;
    line.stateFlags = 0;
  }
  data::setDefaultCueNumbers(show.cueNumbers, p);
  program.lines[0].type = data::CueBlank;
  show.store.storeProgram(p);
}

bool initialiseAllData(data::Show& show, data::DataFiles& files) {
  files.beginReplacement();
  {
    platform::GateHold hold(show.gate);
    data::SystemSettings& s = show.settings;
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
  files.saveSettings();

  for (int slot = 0; slot < data::kSceneSlots; ++slot) show.store.clearScene(slot);
  files.saveAllScenes();

  {
    platform::GateHold hold(show.gate);
    for (auto& chase : show.chases) {
      std::memset(chase.name, 0, sizeof chase.name);
      chase.stepCount = 0;
      for (auto& step : chase.steps) step = -1;
    }
  }
  files.saveChases();

  for (int p = 0; p < data::kPrograms; ++p) clearProgram(show, p);
  files.saveAllPrograms();

  for (auto& line : show.timers) data::clearTimerLine(line);
  files.saveTimers();

  {
    platform::GateHold hold(show.gate);
    for (auto& entry : show.contacts) data::clearContact(entry);
  }
  files.saveContacts();

  data::patchClear(show);
  data::patchOneToOne(show);
  files.savePatch();

  {
    platform::GateHold hold(show.gate);
    for (int i = 0; i < data::kControlChannels; ++i) show.attributes.attribute[i] = 0;
  }
  files.saveAttributes();

  {
    platform::GateHold hold(show.gate);
    std::memset(show.limits.limit, 255, sizeof show.limits.limit);
  }
  files.saveLimits();
  return files.commitReplacement();
}

}  // namespace dimoria::disk
