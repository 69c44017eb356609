#include "runtime/clock_step.h"

#include <cmath>

#include "runtime/host.h"

namespace {

// Smaller drifts than this are no step; they add up until they pass it (a
// minute back must count: it can put the clock before the start's minute).
constexpr double kStepSeconds = 30;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

WallReading ReadWallClock() {
  Clock& clock = *CurrentHost().clock;
  const LocalTime t = clock.Now();
  const double wall = static_cast<double>(DaysFromCivil(t.year, t.month, t.day)) * 86400.0 +
                      t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction;
  return {wall - clock.Monotonic(), t.hour * 60 + t.minute};
}

int StepMinutesSince(double before, double now) {
  const double step = now - before;
  if (std::fabs(step) <= kStepSeconds) return 0;
  // To the nearest minute, halves away from zero (no call into libm).
  return static_cast<int>(step / 60 + (step < 0 ? -0.5 : 0.5));
}
