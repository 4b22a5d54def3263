/*
 * Zeroes the show's plain tables and ties the record store to the show's own gate and cue buffer,
 * which are declared ahead of the store and so exist before it is constructed.
 */
#include "data/show.h"

#include <cstring>

namespace dimoria::data {

// Every table starts zeroed; start-up loads or initialises the show.
Show::Show() : store(gate, cueBuffer) {
  std::memset(&settings, 0, sizeof settings);
  std::memset(chases, 0, sizeof chases);
  std::memset(&cueNumbers, 0, sizeof cueNumbers);
  std::memset(static_cast<void*>(&cueBuffer), 0, sizeof cueBuffer);
  std::memset(timers, 0, sizeof timers);
  std::memset(contacts, 0, sizeof contacts);
  std::memset(&attributes, 0, sizeof attributes);
  std::memset(&patch, 0, sizeof patch);
  std::memset(livePatch, 0, sizeof livePatch);
  std::memset(&limits, 0, sizeof limits);
}

}  // namespace dimoria::data
