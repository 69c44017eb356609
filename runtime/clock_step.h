// How the wall clock stands against the monotonic clock. The difference
// moves only when the wall clock is set or stepped, a change to or from
// daylight-saving time included, so a caller's time can be kept from it.
#pragma once

// One look at the wall clock: its offset and its minutes since midnight
// from the same reading, so a step between two looks cannot set them apart.
struct WallReading {
  double offset = 0;
  int minutes = 0;
};
WallReading ReadWallClock();
// Whole minutes the wall clock was stepped by since `before`, a step of
// half a minute or less counting as none.
int StepMinutesSince(double before, double now);
