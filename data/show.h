// The Show: every table of the show, owned in one place, created at
// start-up and passed by reference.
#pragma once

#include <cstdint>

#include "data/record_store.h"
#include "data/records.h"
#include "platform/system/interrupt_gate.h"

namespace dimoria::data {

// While a program runs its run range lives in its player. The data files
// copy ranges in and out through this view; without one they use the
// SystemSettings' programRuns directly.
class RunRanges {
 public:
  virtual ~RunRanges() = default;
  virtual ProgramRun runRange(int program) const = 0;
  virtual void setRunRange(int program, const ProgramRun& range) = 0;
};

struct Show {
  Show();
  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;

  // The engine mutex; the record store and the tick share it.
  platform::InterruptGate gate;

  SystemSettings settings;
  Chase chases[kChases];
  CueNumberTable cueNumbers;
  CueLineBuffer cueBuffer;
  TimerEntry timers[kTimerLines];
  ContactInput contacts[kContacts];
  ChannelAttributes attributes;
  PatchTable patch;  // the stored patch
  std::int16_t livePatch[kDmxChannels];
  OutputLimits limits;

  RecordStore store;

  RunRanges* runRanges = nullptr;
  // The beep flag, set from SystemSettings.buzzer when the show is loaded.
  bool buzzerOn = true;
};

}  // namespace dimoria::data
