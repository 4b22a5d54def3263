#include "platform/protocols/artnet_merger.h"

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
    if (static_cast<int>(sources_.size()) >= kMaxSources) return false;
    it = sources_.insert(sources_.end(), Source{source, now, {}});
  }
  it->lastSeen = now;
  it->levels.fill(0);
  std::copy_n(dmx.slots.begin(), std::min<std::size_t>(dmx.length, 512), it->levels.begin());
  return true;
}

bool ArtnetMerger::levels(std::uint8_t out[512], Clock::time_point now) {
  expire(now);
  if (sources_.empty()) return false;
  std::memset(out, 0, 512);
  for (const Source& s : sources_)
    for (int i = 0; i < 512; ++i) out[i] = std::max(out[i], s.levels[static_cast<std::size_t>(i)]);
  return true;
}

int ArtnetMerger::liveSources(Clock::time_point now) const {
  return static_cast<int>(std::count_if(sources_.begin(), sources_.end(), [now](const Source& s) {
    return now - s.lastSeen <= kTimeout;
  }));
}

}  // namespace dimoria::platform
