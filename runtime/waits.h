// The door's two waits. Each first sends the caller what its screen still
// lacks and shows the local screen, so both see the door's screen while it
// waits.
#pragma once

// Returns after n whole seconds by the clock; n <= 0 returns at once.
// A hang-up signal ends the wait early, so the door can end at once.
void WaitSeconds(int n);
// Blocks at most `seconds` or until input may be waiting.
void WaitForInput(double seconds);
// Before the first wait for an answer: the platform may give back what
// the work before it freed.
void SettleBeforeAnswer();
