#include "runtime/program.h"

#include <string>

#include "platform/error_detail.h"
#include "platform/files.h"
#include "runtime/console.h"

namespace {

// An error nobody could report is said on the local screen; the files
// still open are dropped unwritten. `reported` is the notice of the report
// it interrupted, if any.
ProgramEnded Unreported(const RunTimeError& error, const std::string& reported) {
  LocalPrint("", true);
  LocalPrint(std::string(RuntimeErrorMessage(error.number)) + " (error " +
                 std::to_string(error.number) + ")",
             true);
  RefreshConsole();
  FileAbandonAll();
  const std::string notice = ReportNotice(error);
  return {kExitRunTimeError, reported.empty() ? notice : reported + "\n" + notice};
}

}  // namespace

std::optional<ProgramEnded> RunProgram(const std::function<void()>& body) {
  try {
    body();
    return std::nullopt;
  } catch (const ProgramEnded& end) {
    return end;
  } catch (const RunTimeError& error) {
    const ErrorHandler handler = InstalledErrorTrap();
    if (!handler) return Unreported(error, "");
    try {
      handler(error);
      return ProgramEnded{kExitRunTimeError, {}};
    } catch (const ProgramEnded& end) {
      return end;
    } catch (const RunTimeError& failed) {
      // The report itself failed (the error log cannot be written): a
      // second report would fail the same way.
      return Unreported(failed, ReportNotice(error));
    }
  }
}
