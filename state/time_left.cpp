#include "state/time_left.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/clock.h"
#include "runtime/clock_step.h"
#include "state/door_state.h"

namespace {

int WrapDay(int minutes) { return ((minutes % 1440) + 1440) % 1440; }

// A step of the wall clock (set by hand, by the network, or a change to or
// from daylight-saving time) moves the call's start and logon minutes with
// it, so the minutes counted stay those that passed.
void FollowClockSteps(const WallReading& wall) {
  if (!door.clockKnown) {
    door.clockOffset = wall.offset;
    door.clockKnown = 1;
    return;
  }
  const int minutes = StepMinutesSince(door.clockOffset, wall.offset);
  if (minutes == 0) return;
  door.clockOffset += minutes * 60.0;
  door.startMinutes = static_cast<int16_t>(WrapDay(door.startMinutes + minutes));
  door.callTimeMinutes = static_cast<int16_t>(WrapDay(door.callTimeMinutes + minutes));
  // Whole minutes of a step that was not whole can put the start a minute
  // past now, which would read as a day gone.
  if (WrapDay(door.startMinutes - wall.minutes) == 1) {
    door.startMinutes = static_cast<int16_t>(wall.minutes);
  }
}

}  // namespace

void ComputeTimeLeft() {
  const WallReading wall = ReadWallClock();
  FollowClockSteps(wall);
  int minutes = wall.minutes;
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
