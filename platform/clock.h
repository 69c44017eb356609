// The clock as the door reads it.
#pragma once

#include <string>

// HH:MM:SS
std::string TimeText();
// MM-DD-YYYY
std::string DateText();
// Seconds since midnight, single precision with fractions.
float TimerSeconds();
double MonotonicSeconds();
// Returns after n whole seconds by the clock; n <= 0 returns at once.
// A hang-up signal ends the wait early, so the door can end at once.
void WaitSeconds(int n);
// Blocks at most `seconds` or until input may be waiting.
void WaitForInput(double seconds);
