// The run-time error trap, at the bottom of the door: every layer may raise
// an error, and the trap calls nothing above it. The numbers and messages
// are the run-time's own, as the error log records them.
#pragma once

#include "platform/exit_status.h"

// Thrown by EndProgram; only main and the test harness catch it. An error
// that no handler could report travels in it, so the catcher shows it.
// `status` is the program's exit status (exit_status.h).
struct ProgramEnded {
  bool errorUnreported = false;
  int error = 0;
  int status = kExitCallEnded;
};
[[noreturn]] void EndProgram(int status = kExitCallEnded);

using ErrorHandler = void (*)(int number, int line);

// A run-time error goes to the installed trap at once. An error raised
// while the trap's own handler runs cannot be trapped again: it ends the
// program as unreported, so a failing error report never loops.
void ErrorTrap(ErrorHandler handler);
[[noreturn]] void RaiseError(int number, int line = 0);
// The number of the last run-time error, 0 when there was none.
int LastError();
// The run-time's message for an error number ("Undefined error" when unknown).
const char* RuntimeErrorMessage(int number);
// Back to no handler and no error.
void ResetErrorTrap();
