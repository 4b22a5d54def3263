// A console clock that moves only when told: tests and the simulated
// platform set a civil time and advance it by seconds, across midnight,
// month and year ends.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/system/clock.h"

namespace dimoria::platform {

class SimClock : public Clock {
 public:
  SimClock();  // 2024-01-01 00:00:00
  explicit SimClock(const CivilTime& start);

  CivilTime now() override;
  bool setTime(int hour, int minute, int second) override;
  bool setDate(int year, int month, int day) override;

  void set(const CivilTime& time);
  // Moves the clock by a number of seconds (negative goes back).
  void advance(std::int64_t seconds);

  // While true every setTime and setDate fails and changes nothing: a
  // clock that cannot be set.
  bool refuseSetting = false;
  // While true a setting is taken as a machine clock the program may not
  // set takes it: for this run only (offsetOnly() turns true).
  bool settingIsOffset = false;
  bool offsetOnly() const override { return offsetTaken_; }

 private:
  std::mutex mutex_;
  bool offsetTaken_ = false;
  std::int64_t days_ = 0;     // days since 1970-01-01
  std::int64_t seconds_ = 0;  // 0 to 86399
};

}  // namespace dimoria::platform
