/*
 * Prints an unreported error's message and number on the local screen and refreshes it before
 * abandoning the open files.
 */
#include "runtime/reset.h"

#include <string>

#include "platform/files.h"
#include "runtime/console.h"

void ReportUnreportedError(const ProgramEnded& end) {
  if (!end.errorUnreported) return;
  LocalPrint("", true);
  LocalPrint(
      std::string(RuntimeErrorMessage(end.error)) + " (error " + std::to_string(end.error) + ")",
      true);
  RefreshConsole();
  FileAbandonAll();
}
