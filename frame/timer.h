// The caller's time limit: the time left, the 30-second tick with its
// warnings, and the error trap's handler.
#pragma once

// Derives nowMinutes, elapsedMinutes, minutesThisCall, timeLeftNow (never
// below 0) and the warning state from the clock.
void ComputeTimeLeft();
// The handler of the 30-second timer event.
void TimerTick();
// The handler of the run-time error trap.
void OnError(int number, int line);
