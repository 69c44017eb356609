// The end of a run as main and the test harness see it.
#pragma once

#include "platform/errors.h"

// After the program ended: an error that its own report raised is shown on
// the local screen, and the files still open are dropped unwritten.
void ReportUnreportedError(const ProgramEnded& end);
