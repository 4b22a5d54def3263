// What the scene and chase screens keep for the whole run of the console:
// the lists' cursor positions and the chase test's parameters. Not saved.
#pragma once

#include <cstdint>

namespace dimoria::editors {

struct ListPosition {
  std::int16_t row = 0;
  std::int16_t top = 0;
};

struct EditorMemory {
  ListPosition sceneList;
  ListPosition chaseList;
  std::uint16_t testStepTicks = 100;  // 2 s
  std::uint16_t testCrossTicks = 0;
  char testCurve = 'N';
};

}  // namespace dimoria::editors
