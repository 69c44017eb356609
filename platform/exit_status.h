// The door's exit statuses, so a board can tell how a run ended.
#pragma once

// The call ended as calls end: the caller quit or ran out of cash, the time
// was up, the keyboard idle, the sysop pressed F8 or the carrier went.
inline constexpr int kExitCallEnded = 0;
// A run-time error stopped the door (its line is in the error log).
inline constexpr int kExitRunTimeError = 1;
// The configuration names no drop file the door can read, or the command
// line is wrong.
inline constexpr int kExitConfigurationError = 2;
