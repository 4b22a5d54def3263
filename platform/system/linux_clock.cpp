#include "platform/system/linux_clock.h"

#include <time.h>

namespace dimoria::platform {
namespace {

CivilTime toCivil(time_t seconds) {
  struct tm tm {};
  localtime_r(&seconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

int LinuxClock::msIntoSecond() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return -1;
  return static_cast<int>(ts.tv_nsec / 1'000'000);
}

// Screens read the clock on every pass; the local time of a second is
// worked out once (per thread) and kept while the second lasts.
CivilTime LinuxClock::now() {
  struct Kept {
    time_t seconds = -1;
    CivilTime civil{};
  };
  thread_local Kept kept;
  const time_t seconds = time(nullptr) + static_cast<time_t>(offset_.load());
  if (seconds != kept.seconds) kept = {seconds, toCivil(seconds)};
  return kept.civil;
}

bool LinuxClock::setTime(int hour, int minute, int second) {
  CivilTime target = now();
  target.hour = hour;
  target.minute = minute;
  target.second = second;
  return moveTo(target);
}

bool LinuxClock::setDate(int year, int month, int day) {
  CivilTime target = now();
  target.year = year;
  target.month = month;
  target.day = day;
  return moveTo(target);
}

bool LinuxClock::moveTo(const CivilTime& target) {
  struct tm tm {};
  tm.tm_year = target.year - 1900;
  tm.tm_mon = target.month - 1;
  tm.tm_mday = target.day;
  tm.tm_hour = target.hour;
  tm.tm_min = target.minute;
  tm.tm_sec = target.second;
  tm.tm_isdst = -1;
  const time_t wanted = mktime(&tm);
  if (wanted == static_cast<time_t>(-1)) return false;
  if (setSystemClock_) {
    struct timespec ts {};
    ts.tv_sec = wanted;
    if (clock_settime(CLOCK_REALTIME, &ts) == 0) {
      offset_.store(0);
      return true;
    }
  }
  offset_.store(static_cast<std::int64_t>(wanted - time(nullptr)));
  return true;
}

}  // namespace dimoria::platform
