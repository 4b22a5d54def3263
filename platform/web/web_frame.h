// What the web view shows: the console's screen as the terminal last showed
// it, the output levels, the 16 players and the hold. Filled on the web
// server's thread from snapshots (the screen from the terminal mirror, the
// rest copied under the engine mutex by the console).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

inline constexpr int kWebPlayers = 16;
inline constexpr int kWebDmxSlots = kDmxSlots;
inline constexpr int kWebControlChannels = 300;

struct WebPlayer {
  int state = 0;             // Ready 0, Run 1, Pause 2, End 3, Over 4
  std::uint32_t tenths = 0;  // show time
  std::string cue;           // the current cue number, "" for none
  bool operator==(const WebPlayer&) const = default;
};

struct WebFrame {
  Cells cells{};
  std::array<std::uint8_t, kWebDmxSlots> dmx{};
  std::array<std::uint8_t, kWebControlChannels> control{};
  std::array<WebPlayer, kWebPlayers> players{};
  bool hold = false;
  bool outputFault = false;  // every send of the configured output fails
  bool percent = true;       // levels shown in percent (else 0-255), as the console shows them
  int master = 100;          // the grand master in percent
  bool operator==(const WebFrame&) const = default;
};

// The frame as one JSON object: "hold", "fault" (a short text while the
// output reaches nobody, else null), "levels" ("percent" or "steps"),
// "screen" (25 rows of runs
// [column, cells, attribute, text] in UTF-8 with the terminal's glyphs),
// "dmx", "control", "players" ([state, tenths, cue]) and "master" (percent).
// Without `withScreen` "screen" is null: the page keeps the screen it has.
std::string webFrameJson(const WebFrame& frame, bool withScreen = true);
// The same from the screen's part made beforehand (webScreenJson, or
// "null"), so an unchanged screen is not encoded again.
std::string webFrameJson(const WebFrame& frame, std::string_view screenJson);
// The "screen" value alone: 25 rows of runs.
std::string webScreenJson(const Cells& cells);

}  // namespace dimoria::platform
