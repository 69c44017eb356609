#include "commands/attempt.h"

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "state/door_state.h"
#include "state/error_notice.h"

namespace {
// The error is looked at once the step has ended.
void NoteError(int, int) {}
}  // namespace

Attempted Attempt(const std::function<void()>& step) {
  ResetErrorTrap();
  ResetErrorDetail();
  door.errorNotice.clear();
  ErrorTrap(NoteError);
  Attempted result;
  try {
    step();
    result.done = true;
  } catch (const ProgramEnded&) {
    const int number = LastError();
    std::string notice = number != 0 ? ErrorNotice(number) : door.errorNotice;
    if (notice.rfind("zelkvon: ", 0) == 0) notice.erase(0, 9);
    if (number != 0) {
      const std::string message = RuntimeErrorMessage(number);
      result.problem = (notice.empty() ? message : notice) + " (run-time error " +
                       std::to_string(number) + ", " + message + ")";
    } else {
      result.problem = notice.empty() ? "the door would end here" : notice;
    }
  }
  FileAbandonAll();
  ResetErrorTrap();
  return result;
}
