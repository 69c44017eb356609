/*
 * Raising an error means recording its number, choosing the best description of what failed and
 * throwing both up the stack. The handler is only stored here; RaiseError does not call it, so
 * whoever catches RunTimeError has to fetch it through InstalledErrorTrap. The trap, the last
 * number and the noted detail live in the current PlatformState, not in this code.
 */
#include "platform/errors.h"

#include <utility>

#include "platform/platform_state.h"

[[noreturn]] void EndProgram(int status, std::string notice) {
  throw ProgramEnded{status, std::move(notice)};
}

void ErrorTrap(ErrorHandler handler) { CurrentPlatform().errorHandler = handler; }

ErrorHandler InstalledErrorTrap() { return CurrentPlatform().errorHandler; }

[[noreturn]] void RaiseError(int number, int line) {
  PlatformState& p = CurrentPlatform();
  p.lastError = number;
  // The exchange empties the note as it is taken, so a later error cannot go out with the details
  // of this one.
  ErrorDetail detail = std::exchange(p.noted, {});
  // An empty operation means nothing was noted, and the step's own context is used whole. A note
  // that lacks only its role keeps its other fields.
  if (detail.operation.empty()) {
    detail = p.step;
  } else if (detail.role.empty()) {
    detail.role = ErrorRole();
  }
  throw RunTimeError{number, line, std::move(detail)};
}

int LastError() { return CurrentPlatform().lastError; }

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
  // A number without a row, such as 67, falls through to the last return.
  for (const ErrorMessage& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return "Undefined error";
}
