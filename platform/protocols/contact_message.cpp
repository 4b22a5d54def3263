#include "platform/protocols/contact_message.h"

namespace dimoria::platform {

namespace {
constexpr std::string_view kPrefix = "/dimoria/contact/";
}

int parseContactPath(std::string_view path) {
  if (!path.starts_with(kPrefix)) return -1;
  std::string_view n = path.substr(kPrefix.size());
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
  std::int32_t value = 0;
  if (input < 0 || message.types != "i" || !oscInt32(message, &value) || (value != 0 && value != 1))
    return std::nullopt;
  return ContactMessage{input, value == 1};
}

}  // namespace dimoria::platform
