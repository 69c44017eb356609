// SIGHUP and SIGTERM (a hung-up line, a board ending its node) become the
// hang-up request the door answers by ending through its carrier-lost path.
#pragma once

void InstallSignalHandlers();
bool HangupSignalled();
// Raises the request as a signal would (tests).
void SimulateHangupSignal();
void ClearHangupSignal();
// The sysop's terminal changed its size (SIGWINCH) since the last ask.
bool TakeResizeSignal();
// Readable when a signal came; drained by DrainSignalFd.
int SignalFd();
void DrainSignalFd();
