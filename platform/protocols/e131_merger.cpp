/*
 * Keeps a table of sources, keyed by CID, from which levels() builds one universe. accept(), once
 * past its preview check, and levels() first drop sources beyond the time-out, so the table is
 * brought up to date by calls and not by a timer. Events go out through tell() while a call is
 * still at work on the table, so a handler must not call back into the same merger.
 */
#include "platform/protocols/e131_merger.h"
#include "platform/protocols/dmx_slots.h"

#include <algorithm>
#include <cstring>

namespace dimoria::platform {

std::string cidText(const Cid& cid) {
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < cid.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[cid[i] >> 4];
    text += hex[cid[i] & 15];
  }
  return text;
}

void SacnMerger::expire(Clock::time_point now) {
  std::erase_if(sources_, [&](const Source& s) {
    // A source heard exactly 2.5 s ago still counts as live; liveSources() uses the same bound, so
    // the two agree.
    if (now - s.lastSeen <= kTimeout) return false;
    tell(true, "source " + cidText(s.cid) + " timed out");
    return true;
  });
}

namespace {
std::string describe(const std::string& name, std::uint8_t priority) {
  return (name.empty() ? std::string("(no name)") : name) + " (priority " +
         std::to_string(priority) + ")";
}
}  // namespace

bool SacnMerger::accept(const SacnPacket& packet, Clock::time_point now, TableFull* full) {
  if (packet.header.options & kSacnOptionPreview) return false;
  expire(now);
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [&](const Source& s) { return s.cid == packet.header.cid; });
  // Handled before the sequence check, so an end packet takes effect even when its number looks
  // late.
  if (packet.header.options & kSacnOptionTerminated) {
    if (it != sources_.end()) {
      tell(false, "source " + cidText(it->cid) + " ended its stream");
      sources_.erase(it);
    }
    return true;
  }
  bool appeared = false;
  if (it != sources_.end()) {
    // Packets up to 19 behind the last one are late duplicates.
    auto diff = static_cast<std::int8_t>(packet.header.sequence - it->sequence);
    // The cast to 8 bits handles wrap-around: 2 after 254 gives 4 and is taken. A repeat (0) is
    // dropped without refreshing lastSeen, while -20 or lower is taken, so a source that restarts
    // its numbering gets back in.
    if (diff <= 0 && diff > -20) return false;
  } else if (static_cast<int>(sources_.size()) < kSacnMaxSources) {
    it = sources_.insert(sources_.end(), Source{packet.header.cid, {}, 0, 0, now, {}});
    appeared = true;
  } else {
    // Full: the lowest priority, of those the one silent longest, gives way
    // to a higher one; fakes at low priority cannot lock a real source out.
    auto lowest =
        std::min_element(sources_.begin(), sources_.end(), [](const Source& a, const Source& b) {
          return a.priority != b.priority ? a.priority < b.priority : a.lastSeen < b.lastSeen;
        });
    // Equal priority is refused, so sources of the same priority do not push each other out.
    const bool replace = packet.header.priority > lowest->priority;
    if (full) {
      full->happened = true;
      full->replaced = replace;
      full->newcomer = describe(packet.header.sourceName, packet.header.priority);
      full->dropped = replace ? describe(lowest->name, lowest->priority) : full->newcomer;
    }
    if (!replace) return false;
    *lowest = Source{packet.header.cid, {}, 0, 0, now, {}};
    it = lowest;
    appeared = true;
  }
  if (appeared)
    tell(false, "source " + cidText(packet.header.cid) + " \"" + packet.header.sourceName +
                    "\" appeared, priority " + std::to_string(packet.header.priority));
  it->name = packet.header.sourceName;
  it->priority = packet.header.priority;
  it->sequence = packet.header.sequence;
  it->lastSeen = now;
  // Clears what a longer earlier packet left in the slots past slotCount.
  it->levels.fill(0);
  std::copy_n(packet.slots.begin(), packet.slotCount, it->levels.begin());
  return true;
}

bool SacnMerger::levels(std::uint8_t out[kDmxSlots], Clock::time_point now) {
  expire(now);
  if (sources_.empty()) return false;
  std::uint8_t top = 0;
  for (const Source& s : sources_) top = std::max(top, s.priority);
  std::memset(out, 0, kDmxSlots);
  for (const Source& s : sources_) {
    if (s.priority != top) continue;
    for (std::size_t i = 0; i < kDmxSlots; ++i) out[i] = std::max(out[i], s.levels[i]);
  }
  return true;
}

int SacnMerger::liveSources(Clock::time_point now) const {
  return static_cast<int>(std::count_if(sources_.begin(), sources_.end(), [now](const Source& s) {
    return now - s.lastSeen <= kTimeout;
  }));
}

}  // namespace dimoria::platform
