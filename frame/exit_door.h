// The orderly end of a call (the run-time error's is in error_report.h).
#pragma once

#include <string>

// "Y" (either case) shows the farewell; the drop file goes back to the
// board and the port is released. Never returns.
[[noreturn]] void ExitDoor(const std::string& showFarewell);
