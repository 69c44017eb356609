/*
 * Works out the call's elapsed and remaining minutes from the clock, carrying the count past
 * midnight.
 */
#include "frame/time_left.h"

#include <string>

#include "frame/door_state.h"
#include "runtime/clock.h"

void ComputeTimeLeft() {
  int minutes = MinutesSinceMidnight();
  // A start of 1430 and a clock of 10 give 1450, so 20 minutes have elapsed.
  if (minutes < door.startMinutes) minutes += 1440;
  door.nowMinutes = static_cast<int16_t>(minutes);
  door.elapsedMinutes = static_cast<int16_t>(door.nowMinutes - door.startMinutes);
  int thisCall = door.nowMinutes - door.callTimeMinutes;
  if (thisCall < 0) thisCall += 1440;
  door.minutesThisCall = static_cast<int16_t>(thisCall);
  door.timeLeftNow = static_cast<int16_t>(door.minutesLeft - door.timeAdjust - door.elapsedMinutes);
  if (door.timeLeftNow > 5) door.warnState = 0;
  // Set only from 0, so later calls keep the stage already reached.
  if (door.timeLeftNow < 6 && door.warnState == 0) door.warnState = door.timeLeftNow;
  if (door.timeLeftNow < 1) door.timeLeftNow = 0;
}
