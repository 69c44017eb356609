#include "runtime/reset.h"

#include <string>

#include "platform/error_detail.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "runtime/console.h"
#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "runtime/port.h"

void ResetPlatform() {
  ResetErrorTrap();
  ResetErrorDetail();
  ResetEvents();
  ResetKeyboard();
  ResetConsole();
  ResetPort();
  FileAbandonAll();
  ClearHangupSignal();
}

void ReportUnreportedError(const ProgramEnded& end) {
  if (!end.errorUnreported) return;
  LocalPrint("", true);
  LocalPrint(
      std::string(RuntimeErrorMessage(end.error)) + " (error " + std::to_string(end.error) + ")",
      true);
  RefreshConsole();
  FileAbandonAll();
}
