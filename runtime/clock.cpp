/*
 * Formats the host clock's time of day; each call takes a single reading, so the fields of one
 * result belong to the same moment.
 */
#include "runtime/clock.h"

#include <cstdio>

#include "runtime/host.h"

std::string TimeText() {
  const LocalTime t = CurrentHost().clock->Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

std::string DateText() {
  const LocalTime t = CurrentHost().clock->Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  return text;
}

float TimerSeconds() {
  const LocalTime t = CurrentHost().clock->Now();
  // 13:30:15 with fraction 0.5 gives 46800 + 1800 + 15.5 = 48615.5.
  return static_cast<float>(t.hour * 3600 + t.minute * 60 + t.second + t.fraction);
}

double MonotonicSeconds() { return CurrentHost().clock->Monotonic(); }
