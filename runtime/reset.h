// The run's beginning and end as main and the test harness see them.
#pragma once

#include "platform/errors.h"

// Back to the state at program start: screen, key buffer, traps, events,
// the error trap, open files, port state. Called once before a run.
void ResetPlatform();
// After the program ended: an error that its own report raised is shown on
// the local screen, and the files still open are dropped unwritten.
void ReportUnreportedError(const ProgramEnded& end);
