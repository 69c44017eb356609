// The caller's time left, from the clock and the drop file's allowance.
#pragma once

// Derives nowMinutes, elapsedMinutes, minutesThisCall, timeLeftNow (never
// below 0) and the warning state from the clock.
void ComputeTimeLeft();
