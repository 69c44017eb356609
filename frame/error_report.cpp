/*
 * Turns a run-time error into a local message, a call log entry and an error log line, then ends
 * the program. OnError unpacks the trapped error for ErrorReport, which writes both logs before it
 * abandons the open files.
 */
#include "frame/error_report.h"

#include "platform/error_detail.h"
#include "platform/files.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/waits.h"
#include "state/call_record.h"
#include "state/convert.h"
#include "state/door_files.h"
#include "state/door_state.h"

void OnError(const RunTimeError& error) { ErrorReport(error.number, error.line, error.detail); }

void ErrorReport(int errorNumber, int lineNumber, const ErrorDetail& detail) {
  // Only the multiples of ten from 10 to 70 switch to local mode with the screen on: 40 does, 45
  // and 80 do not.
  if (lineNumber >= 10 && lineNumber <= 70 && lineNumber % 10 == 0) {
    door.localMode = 1;
    door.screenOn = -1;
  }
  const RunTimeError error{errorNumber, lineNumber, detail};
  LocalPrint("", true);
  LocalPrint(RuntimeErrorMessage(errorNumber), true);
  if (const std::string notice = ErrorNotice(error); !notice.empty()) LocalPrint(notice, true);
  WaitSeconds(2);
  // The call log has the detail the error log never carries.
  std::string detailText = ErrorNotice(error);
  // The prefix is 9 characters long, counting the colon and the blank.
  if (detailText.rfind("zelkvon: ", 0) == 0) detailText.erase(0, 9);
  CallLog("run-time error " + std::to_string(errorNumber) + " (" +
          RuntimeErrorMessage(errorNumber) + ")" + (detailText.empty() ? "" : ": " + detailText));
  AppendToLog("Jambik: ERROR # " + NumberItem(errorNumber) + " in Line" + NumberItem(lineNumber) +
              LogStamp());
  // Nothing half-written survives: outputs still open are dropped.
  FileAbandonAll();
  EndProgram(kExitRunTimeError, ReportNotice(error));
}

void AppendToLog(const std::string& line) {
  const ErrorContext context("error log");
  // A free number is taken because other files may still be open when an error strikes.
  const int file = FreeFile();
  FileOpen(file, kErrorLogName, FileMode::kAppend);
  FilePrintLine(file, line);
  FileClose(file);
}

std::string LogStamp() { return " ON " + DateText() + " AT " + TimeText(); }
