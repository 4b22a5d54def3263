/*
 * Keeps the time as a day count and a second of the day, both under mutex_, and turns them into
 * calendar fields only when now() reads them. set() and advance() carry whole days out of the
 * seconds. setTime() and setDate() each replace one half and leave the other as it was.
 */
#include "platform/system/sim_clock.h"

#include <chrono>

namespace dimoria::platform {
namespace {

std::int64_t daysOf(int year, int month, int day) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year},
                            std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  return sys_days{date}.time_since_epoch().count();
}

}  // namespace

SimClock::SimClock() : SimClock(CivilTime{2024, 1, 1, 0, 0, 0}) {}

SimClock::SimClock(const CivilTime& start) { set(start); }

CivilTime SimClock::now() {
  std::lock_guard lock(mutex_);
  using namespace std::chrono;
  const year_month_day date{sys_days{std::chrono::days{days_}}};
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(seconds_ / 3600),
          static_cast<int>(seconds_ / 60 % 60),
          static_cast<int>(seconds_ % 60)};
}

bool SimClock::setTime(int hour, int minute, int second) {
  if (refuseSetting) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  std::lock_guard lock(mutex_);
  seconds_ = hour * 3600 + minute * 60 + second;
  // Once an accepted setting has counted as an offset, no later call clears the mark.
  offsetTaken_ = offsetTaken_ || settingIsOffset;
  return true;
}

bool SimClock::setDate(int year, int month, int day) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year},
                            std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  // Checked before anything is stored: 30 February returns false and the old day stays.
  if (refuseSetting || !date.ok()) return false;
  std::lock_guard lock(mutex_);
  days_ = daysOf(year, month, day);
  offsetTaken_ = offsetTaken_ || settingIsOffset;
  return true;
}

void SimClock::set(const CivilTime& time) {
  std::lock_guard lock(mutex_);
  days_ = daysOf(time.year, time.month, time.day);
  seconds_ = static_cast<std::int64_t>(time.hour) * 3600 + time.minute * 60 + time.second;
  // An hour past 23 moves the date: 24:00:00 is 86400 seconds, so one day more and second 0.
  days_ += seconds_ / 86400;
  seconds_ %= 86400;
}

void SimClock::advance(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  std::int64_t total = seconds_ + seconds;
  std::int64_t dayShift = total / 86400;
  total %= 86400;
  // Division truncates toward zero, so going back leaves a negative remainder. One second back
  // from midnight gives -1 and no day shift; this makes it 86399 on the day before.
  if (total < 0) {
    total += 86400;
    --dayShift;
  }
  days_ += dayShift;
  seconds_ = total;
}

}  // namespace dimoria::platform
