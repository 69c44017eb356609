/*
 * Runs one step and turns either of two exception types into a problem text, so a failing step
 * reports instead of unwinding its caller.
 */
#include "commands/attempt.h"

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {
// The sysop's line reads "FAIL  <item>: <what failed>".
std::string WithoutProgramName(std::string notice) {
  // Searching back from position 0 matches only at the start; the prefix is nine characters.
  if (notice.rfind("zelkvon: ", 0) == 0) notice.erase(0, 9);
  return notice;
}
}  // namespace

Attempted Attempt(const std::function<void()>& step) {
  Attempted result;
  try {
    step();
    result.done = true;
  } catch (const RunTimeError& error) {
    const std::string notice = WithoutProgramName(ErrorNotice(error));
    const std::string message = RuntimeErrorMessage(error.number);
    result.problem = (notice.empty() ? message : notice) + " (run-time error " +
                     std::to_string(error.number) + ", " + message + ")";
  } catch (const ProgramEnded& end) {
    const std::string notice = WithoutProgramName(end.notice);
    result.problem = notice.empty() ? "the door would end here" : notice;
  }
  // Reached after success and after both caught types; any other exception leaves before it.
  FileAbandonAll();
  return result;
}
