#include "frame/time_left.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "frame/door_state.h"
#include "runtime/clock.h"
#include "runtime/clock_step.h"

namespace {

// A step of the wall clock (set by hand, by the network, or a change to or
// from daylight-saving time) moves the call's start and logon minutes with
// it, so the minutes counted stay those that passed. Smaller drifts add up
// here until they pass half a minute (a minute back must count: it can put
// the clock before the start's minute).
constexpr double kStepSeconds = 30;

int WrapDay(int minutes) { return ((minutes % 1440) + 1440) % 1440; }

void FollowClockSteps() {
  const double offset = WallClockOffset();
  if (!door.clockKnown) {
    door.clockOffset = offset;
    door.clockKnown = 1;
    return;
  }
  const double step = offset - door.clockOffset;
  if (std::fabs(step) <= kStepSeconds) return;
  const int minutes = static_cast<int>(std::lround(step / 60));
  door.clockOffset += minutes * 60.0;
  door.startMinutes = static_cast<int16_t>(WrapDay(door.startMinutes + minutes));
  door.callTimeMinutes = static_cast<int16_t>(WrapDay(door.callTimeMinutes + minutes));
  // Whole minutes of a step that was not whole can put the start a minute
  // past now, which would read as a day gone.
  const int now = MinutesSinceMidnight();
  if (WrapDay(door.startMinutes - now) == 1) door.startMinutes = static_cast<int16_t>(now);
}

}  // namespace

void ComputeTimeLeft() {
  FollowClockSteps();
  int minutes = MinutesSinceMidnight();
  if (minutes < door.startMinutes) minutes += 1440;
  door.nowMinutes = static_cast<int16_t>(minutes);
  door.elapsedMinutes = static_cast<int16_t>(door.nowMinutes - door.startMinutes);
  int thisCall = door.nowMinutes - door.callTimeMinutes;
  if (thisCall < 0) thisCall += 1440;
  door.minutesThisCall = static_cast<int16_t>(thisCall);
  const int left = door.minutesLeft - door.timeAdjust - door.elapsedMinutes;
  door.timeLeftNow = static_cast<int16_t>(std::min(left, static_cast<int>(INT16_MAX)));
  if (door.timeLeftNow > 5) door.warnState = 0;
  if (door.timeLeftNow < 6 && door.warnState == 0) door.warnState = door.timeLeftNow;
  if (door.timeLeftNow < 1) door.timeLeftNow = 0;
}
