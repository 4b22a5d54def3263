// The receiver-side merge of E1.31 sources of one universe.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/protocols/e131_codec.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

inline constexpr int kSacnMaxSources = 16;

// Receiver-side merge of several sources of one universe: the sources with
// the highest priority among those heard within the last kTimeout win; when
// several share it, their levels merge highest-takes-precedence.
class SacnMerger {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kTimeout{2500};

  // What a new source did to a full table.
  struct TableFull {
    bool happened = false;
    bool replaced = false;  // it took the place of `dropped`
    std::string dropped;    // "name (priority p)" of the source that left, or of the
                            // new one when it was refused
    std::string newcomer;   // "name (priority p)" of the new source
  };

  // Takes a parsed packet of the right universe with start code 0; false
  // when it is dropped (out of sequence, preview data, table full).
  // Stream-terminated packets remove their source and return true. When the
  // table is full, a new source of higher priority than the lowest in it
  // takes that one's place (of several, the one silent longest); `full`
  // then tells who left.
  bool accept(const SacnPacket& packet, Clock::time_point now, TableFull* full = nullptr);
  // Told when a source appears, ends its stream or times out (warning set
  // for a time-out), with the text for the log; unset: nothing is told.
  std::function<void(bool warning, const std::string& text)> onEvent;

  // The merged levels; false when no source is live.
  bool levels(std::uint8_t out[kDmxSlots], Clock::time_point now);
  int liveSources(Clock::time_point now) const;

 private:
  struct Source {
    Cid cid;
    std::string name;
    std::uint8_t priority;
    std::uint8_t sequence;
    Clock::time_point lastSeen;
    std::array<std::uint8_t, kDmxSlots> levels;
  };
  void expire(Clock::time_point now);
  void tell(bool warning, const std::string& text) {
    if (onEvent) onEvent(warning, text);
  }
  std::vector<Source> sources_;
};

// A CID as the UUID text "01234567-89ab-cdef-0123-456789abcdef".
std::string cidText(const Cid& cid);

}  // namespace dimoria::platform
