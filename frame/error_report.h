// The run-time error's way out: the trap's handler, the report on the local
// screen and the error log.
#pragma once

#include <string>

// The handler of the run-time error trap.
void OnError(int number, int line);
// Shows the error locally, appends it to the error log and ends the
// program without writing the drop file. Never returns.
[[noreturn]] void ErrorReport(int errorNumber, int lineNumber);
// Appends one line to the error log.
void AppendToLog(const std::string& line);
// " ON date AT time", the stamp that ends every log line.
std::string LogStamp();
