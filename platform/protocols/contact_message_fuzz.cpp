// Contact message checks on arbitrary paths and type tags.
#include <string_view>

#include "platform/protocols/contact_message.h"

using namespace dimoria::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t cut = all.find('\0');
  std::string_view path = all.substr(0, cut);
  std::string_view types = cut == std::string_view::npos ? "i" : all.substr(cut + 1);
  std::int32_t value = size > 0 ? static_cast<std::int8_t>(data[size - 1]) % 3 : 0;
  auto m = parseContactMessage(path, types, value);
  if (m && (m->input < 0 || m->input > 31)) __builtin_trap();
  return 0;
}
