// The two ways out: the orderly end of a call and the run-time error report.
#pragma once

#include <string>

// "Y" (either case) shows the farewell; the drop file goes back to the
// board and the port is released. Never returns.
[[noreturn]] void ExitDoor(const std::string& showFarewell);
// Shows the error locally, appends it to the error log and ends the
// program without writing the drop file. Never returns.
[[noreturn]] void ErrorReport(int errorNumber, int lineNumber);
