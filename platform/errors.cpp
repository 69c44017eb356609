#include "platform/errors.h"

#include "platform/platform_state.h"

[[noreturn]] void EndProgram(int status) { throw ProgramEnded{false, 0, status}; }

void ErrorTrap(ErrorHandler handler) {
  PlatformState& p = CurrentPlatform();
  p.errorHandler = handler;
  p.inErrorHandler = false;
}

[[noreturn]] void RaiseError(int number, int line) {
  PlatformState& p = CurrentPlatform();
  p.lastError = number;
  if (p.errorHandler && !p.inErrorHandler) {
    p.inErrorHandler = true;
    p.errorHandler(number, line);
    EndProgram(kExitRunTimeError);
  }
  // The error report itself failed: whoever catches the end says so.
  throw ProgramEnded{true, number, kExitRunTimeError};
}

int LastError() { return CurrentPlatform().lastError; }

void ResetErrorTrap() {
  PlatformState& p = CurrentPlatform();
  p.errorHandler = nullptr;
  p.inErrorHandler = false;
  p.lastError = 0;
}

namespace {
struct ErrorMessage {
  int number;
  const char* text;
};

constexpr ErrorMessage kMessages[] = {
    {kNextWithoutFor, "NEXT without FOR"},
    {kSyntaxError, "Syntax Error"},
    {kReturnWithoutGosub, "RETURN without GOSUB"},
    {kOutOfData, "Out of DATA"},
    {kIllegalFunctionCall, "Illegal Function Call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of Memory"},
    {kSubscriptOutOfRange, "Subscript out of range"},
    {kDuplicateDefinition, "Duplicate Definition"},
    {kDivisionByZero, "Division by Zero"},
    {kOutOfStringSpace, "Out of String Space"},
    {kDeviceTimeout, "Device Timeout"},
    {kForWithoutNext, "FOR without NEXT"},
    {kWhileWithoutWend, "WHILE without WEND"},
    {kWendWithoutWhile, "WEND without WHILE"},
    {kFieldOverflow, "FIELD overflow"},
    {kBadFileNumber, "Bad File Number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad File Mode"},
    {kFileAlreadyOpen, "File already OPEN"},
    {kDeviceIoError, "Device I/O Error"},
    {kFileAlreadyExists, "File Already Exists"},
    {kInputPastEnd, "Input Past End"},
    {kBadRecordNumber, "Bad record number"},
    {kBadFileName, "Bad file name"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};
}  // namespace

const char* RuntimeErrorMessage(int number) {
  for (const ErrorMessage& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return "Undefined error";
}
