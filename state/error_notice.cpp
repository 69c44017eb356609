/*
 * Builds the sysop's one-line account of a failure from what LastErrorDetail holds. ErrorNotice
 * joins the operation, the file's role from FileRole, its path and the reason; ShowErrorNotice
 * prints that line and keeps it. Roles come from comparing the path with those in `door`, so they
 * depend on how far `door` has been filled.
 */
#include "state/error_notice.h"

#include <cstdlib>

#include "platform/command_line.h"
#include "platform/error_detail.h"
#include "platform/errors.h"
#include "runtime/console.h"
#include "state/convert.h"
#include "state/door_files.h"
#include "state/door_state.h"

namespace {

std::string BaseName(std::string_view path) {
  // Either separator counts: "C:\bbs/door.sys" gives "DOOR.SYS".
  const size_t slash = path.find_last_of("/\\");
  return UCase(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// An empty path matches nothing, so a field not yet set cannot claim a file.
bool Same(std::string_view a, std::string_view b) { return !a.empty() && UCase(a) == UCase(b); }

// The line ZELKVON_COMn names for the call's port, wherever it points.
bool NamedPort(std::string_view path) {
  if (door.comPort < 1 || door.comPort > 4) return false;
  const char* named = std::getenv(("ZELKVON_COM" + std::to_string(door.comPort)).c_str());
  return named && path == named;
}

}  // namespace

std::string FileRole(std::string_view path) {
  const std::string base = BaseName(path);
  const std::string stem = UCase(Trim(door.programStem));
  // The first match wins, so a drop file named X.ANS is still a drop file, not a display file.
  if (Same(path, Trim(CommandLine()))) return "configuration file";
  if (path.rfind("/dev/", 0) == 0 || NamedPort(path)) return "caller's line";
  if (Same(path, door.dropFilePath)) return "drop file";
  if (Same(path, door.pcbDatPath)) return "board file";
  if (Same(path, door.usersFilePath)) return "user file";
  if (!stem.empty() && base == UCase(ScoreListName())) return "score list";
  if (!stem.empty() && base == UCase(ScoreLockName())) return "lock file";
  if (Same(path, door.bulletinFile) || Right(base, 4) == ".BLT") return "bulletin";
  if (base == kErrorLogName) return "error log";
  if (Right(base, 4) == ".ANS" || Right(base, 4) == ".ASC") return "display file";
  return "file";
}

std::string ErrorNotice(int errorNumber) {
  const ErrorDetail detail = LastErrorDetail();
  if (detail.operation.empty()) return {};
  const std::string shown = detail.resolved.empty() ? detail.path : detail.resolved;
  const std::string reason =
      detail.reason.empty() ? std::string(RuntimeErrorMessage(errorNumber)) : detail.reason;
  // The role is judged by the path as recorded, even when the resolved one is shown.
  return "zelkvon: cannot " + detail.operation + " " + FileRole(detail.path) + " " + shown + ": " +
         reason;
}

void ShowErrorNotice(const std::string& notice) {
  // An empty notice also leaves the one kept earlier in place.
  if (notice.empty()) return;
  LocalPrint(notice, true);
  door.errorNotice = notice;
}
