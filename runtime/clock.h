// The clock as the door reads it (the waits are in waits.h).
#pragma once

#include <string>

// HH:MM:SS
std::string TimeText();
// MM-DD-YYYY
std::string DateText();
// Seconds since midnight, single precision with fractions.
float TimerSeconds();
double MonotonicSeconds();
