#include <time.h>

#include "platform/linux_services.h"

LocalTime LinuxClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // A turn of the input loop reads the clock several times: the calendar
  // is worked out once a second, not at every read.
  if (ts.tv_sec != calendarSecond_) {
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    calendar_.year = parts.tm_year + 1900;
    calendar_.month = parts.tm_mon + 1;
    calendar_.day = parts.tm_mday;
    calendar_.hour = parts.tm_hour;
    calendar_.minute = parts.tm_min;
    calendar_.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    calendarSecond_ = ts.tv_sec;
  }
  LocalTime t = calendar_;
  t.fraction = static_cast<double>(ts.tv_nsec) / 1e9;
  return t;
}

double LinuxClock::Monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
