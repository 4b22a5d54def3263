// The OSC messages that run a show by hand, on the contact port:
//   /dimoria/go <program>           GO of a program in called run
//   /dimoria/back <program>         BACK
//   /dimoria/goto <program> <cue>   GO to the cue with that number
//   /dimoria/master <level>         the grand master, 0.0 to 1.0 (or 0 / 1)
// Programs are 1 to 16, as integers or whole floats; a cue number is an
// integer or a float with one decimal (5.5).
#pragma once

#include <optional>

#include "platform/protocols/osc_codec.h"

namespace dimoria::platform {

struct RunMessage {
  enum Kind { Go, Back, GoTo, Master } kind = Go;
  int program = 0;      // 0 to 15 (Go, Back, GoTo)
  long cueTenths = 0;   // GoTo: the cue number × 10, 1 to 65535
  float master = 1.0f;  // Master: 0.0 to 1.0
};

// nullopt for any other path, a wrong argument count or type, or a value
// out of range (a program 0 or 17, a master of 1.5 or NaN).
std::optional<RunMessage> runMessage(const OscMessage& message);

}  // namespace dimoria::platform
