/*
 * Turns an OSC message into a contact index and a state. The address is checked first, then the
 * type tag string picks how the single argument is read, and a failure on the way gives nullopt.
 */
#include "platform/protocols/contact_message.h"

#include <cmath>

namespace dimoria::platform {

namespace {
constexpr std::string_view kPrefix = "/dimoria/contact/";
}

int parseContactPath(std::string_view path) {
  if (!path.starts_with(kPrefix)) return -1;
  std::string_view n = path.substr(kPrefix.size());
  // With at most two digits v stays at 99 or below, so the sum cannot overflow. The test for a
  // leading zero refuses both "0" and "05".
  if (n.empty() || n.size() > 2 || n[0] == '0') return -1;
  int v = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return (v >= 1 && v <= 32) ? v - 1 : -1;
}

std::optional<ContactMessage> contactMessage(const OscMessage& message) {
  const int input = parseContactPath(message.address);
  if (input < 0) return std::nullopt;
  // Buttons and show-control software send integers, floats (a fader or a
  // toggle at 0.0 / 1.0) or booleans.
  if (message.types == "T") return ContactMessage{input, true};
  if (message.types == "F") return ContactMessage{input, false};
  if (message.types == "i") {
    std::int32_t value = 0;
    if (!oscInt32(message, &value) || (value != 0 && value != 1)) return std::nullopt;
    return ContactMessage{input, value == 1};
  }
  if (message.types == "f") {
    float value = 0;
    if (!oscFloat32(message, &value) || !std::isfinite(value)) return std::nullopt;
    return ContactMessage{input, value >= 0.5f};
  }
  return std::nullopt;
}

}  // namespace dimoria::platform
