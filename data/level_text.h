// The two-character percentage shown for a Level: ".." for 0 %, "FF" for
// 100 %, else two digits.
#pragma once

#include <cstdint>

namespace dimoria::data {

// A NUL-terminated text of two characters, valid for the whole run.
const char* levelText(std::uint8_t level);

}  // namespace dimoria::data
