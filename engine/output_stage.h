// The output stage: the board's DMX input at the start of the tick, the
// merge, patch and limits at its end, and the output hold.
#pragma once

#include <cstdint>

namespace dimoria::engine {

class Engine;

// Tick step 3, whatever the locks: copies the board's input while its
// freshness counter is above 0 (counting it down), else zeroes the input.
void readExternalInput(Engine& engine);

// Tick step 4.4: scales the players' mix by the grand master, merges the
// input (unscaled) into control channels 0 to 299, patches
// and limits every DMX channel into the frame and writes it to the board.
void outputStage(Engine& engine);

// The grand master as a percentage 0 to 100 and back (50 % = 128, as the
// output limits count it); percentages outside 0 to 100 are clamped.
int masterPercent(std::uint8_t level);
std::uint8_t masterLevelOfPercent(int percent);
// A level scaled by the grand master: 255 at 50 % gives 128.
inline std::uint8_t scaleByMaster(std::uint8_t level, std::uint8_t master) {
  return static_cast<std::uint8_t>((level * master + 127) / 255);
}

// Alt+F10: flips the output hold between 0 and 1; returns the new value.
int toggleHold(Engine& engine);

}  // namespace dimoria::engine
