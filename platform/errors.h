// The run-time error trap, at the bottom of the door: every layer may raise
// an error, and the trap calls nothing above it. The numbers and messages
// are the run-time's own, as the error log records them.
#pragma once

#include <string>

#include "platform/error_detail.h"
#include "platform/exit_status.h"

// Thrown by EndProgram; only the one way out (runtime/program.h) and a
// sysop's command step catch it. `status` is the program's exit status
// (exit_status.h); `notice` the sysop's line about what stopped the door
// (never logged), for standard error where no terminal of the door's own
// shows it.
struct ProgramEnded {
  int status = kExitCallEnded;
  std::string notice;
};
[[noreturn]] void EndProgram(int status = kExitCallEnded, std::string notice = {});

// A run-time error on its way out: RaiseError throws it, and it unwinds
// whatever step raised it to the one way out, which hands it to the trap's
// handler. It carries what failed, with the role the caller gave the file.
struct RunTimeError {
  int number = 0;
  int line = 0;
  ErrorDetail detail;
};

// The run-time error numbers; RuntimeErrorMessage gives their messages.
inline constexpr int kNextWithoutFor = 1;
inline constexpr int kSyntaxError = 2;
inline constexpr int kReturnWithoutGosub = 3;
inline constexpr int kOutOfData = 4;
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDuplicateDefinition = 10;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kForWithoutNext = 26;
inline constexpr int kWhileWithoutWend = 29;
inline constexpr int kWendWithoutWhile = 30;
inline constexpr int kFieldOverflow = 50;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
// Every file number is in use; the run-time has no message for it.
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// The handler reports the error and ends the program.
using ErrorHandler = void (*)(const RunTimeError& error);

// Arms the trap: the one way out hands it every run-time error raised from
// now on (nullptr: none, the error ends the program unreported).
void ErrorTrap(ErrorHandler handler);
ErrorHandler InstalledErrorTrap();
// Throws the error with what the failing step noted of it, or else with
// the step's own context.
[[noreturn]] void RaiseError(int number, int line = 0);
// The number of the last run-time error, 0 when there was none.
int LastError();
// The run-time's message for an error number ("Undefined error" when unknown).
const char* RuntimeErrorMessage(int number);
