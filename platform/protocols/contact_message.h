// The OSC messages that close and open the 32 contact inputs:
// "/dimoria/contact/N" (N 1 to 32) with one argument saying closed or open.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/protocols/osc_codec.h"

namespace dimoria::platform {

struct ContactMessage {
  int input = 0;  // 0 to 31
  bool closed = false;
};

// The contact index of a path: "/dimoria/contact/5" → 4; -1 for any other
// path (N outside 1 to 32, signs, leading zeros, trailing text).
int parseContactPath(std::string_view path);
// A whole message: a contact path with exactly one argument: an integer (1
// closed, 0 open), a float (0.5 or more closed, less open; not NaN or
// infinite), or T (closed) or F (open); nullopt for anything else.
std::optional<ContactMessage> contactMessage(const OscMessage& message);

}  // namespace dimoria::platform
