// The slots of one DMX512 universe: every frame the boards send and take,
// and every protocol packet's level data, is this long.
#pragma once

#include <cstddef>

namespace dimoria::platform {

inline constexpr std::size_t kDmxSlots = 512;

}  // namespace dimoria::platform
