// The Art-Net 4 merge of an input universe: up to two sources (told apart
// by their IP address) merged highest-takes-precedence; a third is ignored
// until one of the two has been silent for the merge time-out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/protocols/artnet_codec.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

class ArtnetMerger {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kTimeout{10};
  static constexpr int kMaxSources = 2;

  // Takes a frame of the input universe from `source`; false when it is a
  // third source while two are live.
  bool accept(const std::string& source, const ArtDmx& dmx, Clock::time_point now);
  // The merged levels of the live sources; false when none is live.
  bool levels(std::uint8_t out[kDmxSlots], Clock::time_point now);
  int liveSources(Clock::time_point now) const;

 private:
  struct Source {
    std::string address;
    Clock::time_point lastSeen;
    std::array<std::uint8_t, kDmxSlots> levels;
  };
  void expire(Clock::time_point now);
  std::vector<Source> sources_;
};

}  // namespace dimoria::platform
