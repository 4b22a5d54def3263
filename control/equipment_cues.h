// Outside-equipment cues as the cue runner fires them. The outside
// equipment fills this in; without it (null) these cues do nothing.
#pragma once

#include "data/records.h"

namespace dimoria::control {

class EquipmentCues {
 public:
  virtual ~EquipmentCues() = default;
  virtual void sendMidiCue(const data::CueLine& line) = 0;        // type 15
  virtual void sendMmcCue(const data::CueLine& line) = 0;         // types 6, 7, 13, 14
  virtual void sendLaserDiscCue(const data::CueLine& line) = 0;   // types 8, 9, 10
  virtual void sendSerialTextCue(const data::CueLine& line) = 0;  // type 11
  // blackoutAll's laser-disc stop: "SA\r" on the first port when a
  // laser-disc play has been sent (ldUsed).
  virtual void stopLaserDiscForBlackout() = 0;
};

}  // namespace dimoria::control
