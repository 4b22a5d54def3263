/*
 * Turns one OSC message into a run command or refuses it: the address selects the kind, then the
 * number of tags must match exactly, then the values are checked for range.
 */
#include "platform/protocols/run_message.h"

#include <cmath>

namespace dimoria::platform {

namespace {

// A program number 1 to 16 given as an integer or a whole float.
std::optional<int> programArgument(const OscMessage& m) {
  double value = 0;
  // Infinity equals its own floor, so the whole-number test alone would let it through.
  if (!oscNumber(m, 0, &value) || !std::isfinite(value) || value != std::floor(value)) {
    return std::nullopt;
  }
  if (value < 1 || value > 16) return std::nullopt;
  // Programs count from 1 in the message and from 0 in RunMessage: 16 becomes 15.
  return static_cast<int>(value) - 1;
}

}  // namespace

std::optional<RunMessage> runMessage(const OscMessage& message) {
  RunMessage out;
  const std::string_view address = message.address;
  if (address == "/dimoria/master") {
    double value = 0;
    if (message.types.size() != 1 || !oscNumber(message, 0, &value) || !std::isfinite(value) ||
        value < 0 || value > 1) {
      return std::nullopt;
    }
    out.kind = RunMessage::Master;
    out.master = static_cast<float>(value);
    return out;
  }
  std::size_t arguments = 1;
  if (address == "/dimoria/go") {
    out.kind = RunMessage::Go;
  } else if (address == "/dimoria/back") {
    out.kind = RunMessage::Back;
  } else if (address == "/dimoria/goto") {
    out.kind = RunMessage::GoTo;
    arguments = 2;
  } else {
    return std::nullopt;
  }
  if (message.types.size() != arguments) return std::nullopt;
  const auto program = programArgument(message);
  if (!program) return std::nullopt;
  out.program = *program;
  if (out.kind == RunMessage::GoTo) {
    double cue = 0;
    if (!oscNumber(message, 1, &cue) || !std::isfinite(cue)) return std::nullopt;
    // A float cue number is rounded to its tenth: 0.7f is 0.69999...
    const double tenths = std::round(cue * 10.0);
    // Checked after rounding and before the cast: 6553.5 gives 65535 and passes, 0.04 rounds to 0
    // and is refused.
    if (tenths < 1 || tenths > 65535) return std::nullopt;
    out.cueTenths = static_cast<long>(tenths);
  }
  return out;
}

}  // namespace dimoria::platform
