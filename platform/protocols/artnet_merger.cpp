/*
 * Merges ArtDmx from several senders by taking the highest level per slot. accept stores each
 * sender's latest frame by address and levels combines them; both first drop sources silent for
 * longer than kTimeout, so no separate timer is needed. Times come from the caller.
 */
#include "platform/protocols/artnet_merger.h"
#include "platform/protocols/dmx_slots.h"

#include <algorithm>
#include <cstring>

namespace dimoria::platform {

void ArtnetMerger::expire(Clock::time_point now) {
  std::erase_if(sources_, [now](const Source& s) { return now - s.lastSeen > kTimeout; });
}

bool ArtnetMerger::accept(const std::string& source, const ArtDmx& dmx, Clock::time_point now) {
  expire(now);
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [&](const Source& s) { return s.address == source; });
  if (it == sources_.end()) {
    // Only a new address is refused when the list is full; known ones keep updating.
    if (static_cast<int>(sources_.size()) >= kMaxSources) return false;
    it = sources_.insert(sources_.end(), Source{source, now, {}});
  }
  it->lastSeen = now;
  // Without this a shorter frame would leave old levels in the upper slots.
  it->levels.fill(0);
  std::copy_n(dmx.slots.begin(), std::min<std::size_t>(dmx.length, kDmxSlots), it->levels.begin());
  return true;
}

bool ArtnetMerger::levels(std::uint8_t out[kDmxSlots], Clock::time_point now) {
  expire(now);
  // out is left untouched in this case.
  if (sources_.empty()) return false;
  std::memset(out, 0, kDmxSlots);
  for (const Source& s : sources_)
    for (std::size_t i = 0; i < kDmxSlots; ++i) out[i] = std::max(out[i], s.levels[i]);
  return true;
}

// Counts without erasing, so it can be const; a source exactly kTimeout old is still live, as in
// expire.
int ArtnetMerger::liveSources(Clock::time_point now) const {
  return static_cast<int>(std::count_if(sources_.begin(), sources_.end(), [now](const Source& s) {
    return now - s.lastSeen <= kTimeout;
  }));
}

}  // namespace dimoria::platform
