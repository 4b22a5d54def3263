// The console clock on Linux: the system clock read as local time. Setting
// the date or time sets the system clock when the process may do so;
// otherwise the difference is kept as an offset for the rest of the run.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/system/clock.h"

namespace dimoria::platform {

class LinuxClock : public Clock {
 public:
  // With `setSystemClock` false the clock is never set, only offset (for
  // tests, and for runs that must leave the machine's time alone).
  explicit LinuxClock(bool setSystemClock = true) : setSystemClock_(setSystemClock) {}

  CivilTime now() override;
  bool setTime(int hour, int minute, int second) override;
  bool setDate(int year, int month, int day) override;

  // Seconds added to the system clock's reading.
  std::int64_t offsetSeconds() const { return offset_.load(); }
  bool offsetOnly() const override { return offset_.load() != 0; }
  // The offset is whole seconds: the system clock's fraction is the shown one.
  int msIntoSecond() override;

 private:
  bool moveTo(const CivilTime& target);

  bool setSystemClock_;
  std::atomic<std::int64_t> offset_{0};
};

}  // namespace dimoria::platform
