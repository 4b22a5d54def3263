// Code page 932 (Shift-JIS) texts. The system's texts are written as UTF-8
// in the source and converted once, on first use; the result lives as long
// as the process, so callers may keep the pointer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dimoria::platform {

// The CP932 bytes of a UTF-8 literal. A text that does not convert is a
// programming error: it comes back with '?' for each offending character.
const std::string& sjis(std::string_view utf8);

// Conversions of outside text; nullopt when a character has no counterpart.
std::optional<std::string> utf8ToCp932(std::string_view utf8);
std::optional<std::string> cp932ToUtf8(std::string_view cp932);

}  // namespace dimoria::platform
