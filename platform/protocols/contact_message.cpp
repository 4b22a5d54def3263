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

std::optional<ContactMessage> parseContactMessage(std::string_view path, std::string_view types,
                                                  std::int32_t value) {
  int input = parseContactPath(path);
  if (input < 0 || types != "i" || (value != 0 && value != 1)) return std::nullopt;
  return ContactMessage{input, value == 1};
}

}  // namespace dimoria::platform
