// The run-time error's way out: the trap's handler, the report on the local
// screen and the error log.
#pragma once

#include <string>

#include "platform/errors.h"

// The handler of the run-time error trap.
void OnError(const RunTimeError& error);
// Shows the error locally, with the sysop's line about what failed when
// `detail` tells it, appends it to the error log and ends the program
// without writing the drop file. Never returns.
[[noreturn]] void ErrorReport(int errorNumber, int lineNumber, const ErrorDetail& detail = {});
// Appends one line to the error log.
void AppendToLog(const std::string& line);
// " ON date AT time", the stamp that ends every log line.
std::string LogStamp();
