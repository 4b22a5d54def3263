/*
 * Passes warnings to the technician and keeps a flood of dropped packets down to an occasional
 * line. drop() counts under the mutex, then calls poll(), which logs when a report is due.
 * nextDue() gives a receiver the time at which to poll again.
 */
#include "platform/dmx/net_log.h"

#include <cstdio>

#include "platform/system/log.h"

namespace dimoria::platform {

void logLine(const std::string& line) {
  // Standard error is the operator's screen while the console runs.
  if (logOpen()) {
    logWarning(line);
    return;
  }
  std::fprintf(stderr, "dimoria: %s\n", line.c_str());
  std::fflush(stderr);
}

void DropReport::drop(const std::string& from, Clock::time_point now) {
  {
    std::lock_guard lock(mutex_);
    ++count_;
    last_ = from;
  }
  poll(now);
}

void DropReport::poll(Clock::time_point now) {
  std::string line;
  {
    std::lock_guard lock(mutex_);
    if (count_ == reported_) return;
    // The first drop is told at once, later ones once an interval.
    if (everReported_ && now - lastReport_ < kInterval) return;
    // With 12 counted and 5 already reported, this reads "12 (+7 since the last report)".
    line = what_ + ": " + std::to_string(count_) + " (+" + std::to_string(count_ - reported_) +
           " since the last report), last from " + last_;
    reported_ = count_;
    lastReport_ = now;
    everReported_ = true;
  }
  // Called after the lock is released, so log_ may call count() without deadlock.
  log_(line);
}

std::optional<DropReport::Clock::time_point> DropReport::nextDue() const {
  std::lock_guard lock(mutex_);
  if (count_ == reported_) return std::nullopt;
  return everReported_ ? lastReport_ + kInterval : Clock::time_point{};
}

std::uint64_t DropReport::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace dimoria::platform
