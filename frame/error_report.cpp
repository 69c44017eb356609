#include "frame/error_report.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/waits.h"
#include "state/convert.h"
#include "state/door_files.h"
#include "state/door_state.h"
#include "state/error_notice.h"

void OnError(int number, int line) { ErrorReport(number, line); }

void ErrorReport(int errorNumber, int lineNumber) {
  if (lineNumber >= 10 && lineNumber <= 70 && lineNumber % 10 == 0) {
    door.localMode = 1;
    door.screenOn = -1;
  }
  // The sysop must see it, the display off or not.
  LocalShown(true);
  const std::string message = RuntimeErrorMessage(errorNumber);
  LocalPrint("", true);
  LocalPrint(message, true);
  // Kept before the log is written, in case that write fails too.
  ShowErrorNotice(ErrorNotice(errorNumber));
  if (door.errorNotice.empty()) {
    door.errorNotice = "zelkvon: " + message + " (error " + std::to_string(errorNumber) + ")";
  }
  WaitSeconds(2);
  AppendToLog("Jambik: ERROR # " + NumberItem(errorNumber) + " in Line" + NumberItem(lineNumber) +
              LogStamp());
  // Nothing half-written survives: outputs still open are dropped.
  FileAbandonAll();
  EndProgram(kExitRunTimeError);
}

void AppendToLog(const std::string& line) {
  const int file = FreeFile();
  FileOpen(file, kErrorLogName, FileMode::kAppend);
  FilePrintLine(file, line);
  FileClose(file);
}

std::string LogStamp() { return " ON " + DateText() + " AT " + TimeText(); }
