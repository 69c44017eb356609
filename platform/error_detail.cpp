/*
 * Records what a failing step was doing and words it for the sysop. RaiseFileError completes the
 * detail, leaves it in the platform state and raises the numbered error, while NoteErrorDetail
 * only records. ErrorContext supplies the role and step for a scope, and the notices are built
 * from the detail an error carries, with ShownPath restoring the sysop's spelling.
 */
#include "platform/error_detail.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/platform_state.h"

// The sysop reads the message elsewhere than where the door ran.
std::string AbsolutePath(std::string_view path) {
  // An empty path stays empty rather than turning into the current directory.
  if (path.empty() || path[0] == '/') return std::string(path);
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return std::string(path);
  std::string full = cwd;
  if (full.back() != '/') full += '/';
  // One leading "./" is dropped: in /bbs, "./A.LOG" becomes "/bbs/A.LOG".
  return full + std::string(path.substr(path.rfind("./", 0) == 0 ? 2 : 0));
}

void RaiseFileError(int number, ErrorDetail detail) {
  detail.resolved = AbsolutePath(detail.resolved.empty() ? detail.path : detail.resolved);
  if (detail.role.empty()) detail.role = ErrorRole();
  // Stored before the raise, because RaiseError is given only the number.
  CurrentPlatform().noted = std::move(detail);
  RaiseError(number);
}

void RaiseFileError(int number, std::string_view operation, std::string_view path,
                    std::string_view resolved, int err) {
  RaiseFileError(
      number,
      {std::string(operation), std::string(path), std::string(resolved), std::strerror(err), {}});
}

void NoteErrorDetail(std::string_view operation, std::string_view path, int err) {
  NoteErrorDetail(operation, path, std::string_view(std::strerror(err)));
}

void NoteErrorDetail(std::string_view operation, std::string_view path, std::string_view reason) {
  // A driver used outside a call has nobody to tell.
  if (PlatformState* p = InstalledPlatform()) {
    p->noted = {
        std::string(operation), std::string(path), AbsolutePath(path), std::string(reason), {}};
  }
}

ErrorContext::ErrorContext(std::string_view role)
    : outerRole_(CurrentPlatform().role), outerStep_(CurrentPlatform().step) {
  CurrentPlatform().role = role;
}

ErrorContext::ErrorContext(std::string_view role, std::string_view operation, std::string_view path,
                           std::string_view resolved)
    : ErrorContext(role) {
  // The delegated constructor has already saved the outer role and step, so replacing the step
  // here loses nothing.
  CurrentPlatform().step = {
      std::string(operation), std::string(path), AbsolutePath(resolved), {}, std::string(role)};
}

// Puts back the saved values, so contexts must end in the reverse order of their start, as nested
// scopes do.
ErrorContext::~ErrorContext() {
  PlatformState& p = CurrentPlatform();
  p.role = std::move(outerRole_);
  p.step = std::move(outerStep_);
}

void NoteSpelling(std::string_view upper, std::string_view written) {
  if (PlatformState* p = InstalledPlatform()) p->spellings.emplace_back(upper, written);
}

std::string ShownPath(std::string_view path, std::string_view resolved) {
  std::string written;
  if (const PlatformState* p = InstalledPlatform()) {
    // The loop runs to the end, so the last match wins. With "/BBS/N1/DOOR.SYS" noted as
    // "/bbs/n1/door.sys", the path "/BBS/N1/X.DAT" is shown as "/bbs/n1/X.DAT", while
    // "/BBS/N1/SUB/X.DAT" does not match because of its further slash.
    for (const auto& [upper, sysops] : p->spellings) {
      const size_t slash = upper.rfind('/');
      const size_t sysopsSlash = sysops.rfind('/');
      if (path == upper) {
        written = sysops;
      } else if (slash != std::string::npos && sysopsSlash != std::string::npos &&
                 path.substr(0, slash + 1) == upper.substr(0, slash + 1) &&
                 path.find('/', slash + 1) == std::string_view::npos) {
        // A file beside it, named by the door: in the directory as written.
        written = sysops.substr(0, sysopsSlash + 1) + std::string(path.substr(slash + 1));
      }
    }
  }
  // A name the sysop did not write is shown as the lookup found it.
  if (written.empty()) return AbsolutePath(resolved.empty() ? path : resolved);
  std::string shown = AbsolutePath(written);
  const std::string found = resolved.empty() ? shown : AbsolutePath(resolved);
  // The lookup's own name only where it found a file that is there.
  if (found != shown && access(found.c_str(), F_OK) == 0) shown += " (found as " + found + ")";
  return shown;
}

std::string ErrorRole() {
  const std::string& role = CurrentPlatform().role;
  return role.empty() ? "file" : role;
}

std::string ErrorNotice(const RunTimeError& error) {
  const ErrorDetail& detail = error.detail;
  // An empty operation marks an error that carries no detail; ReportNotice then falls back to the
  // message and number.
  if (detail.operation.empty()) return {};
  const std::string shown = ShownPath(detail.path, detail.resolved);
  const std::string reason =
      detail.reason.empty() ? std::string(RuntimeErrorMessage(error.number)) : detail.reason;
  const std::string role = detail.role.empty() ? "file" : detail.role;
  return "zelkvon: cannot " + detail.operation + " " + role + " " + shown + ": " + reason;
}

std::string ReportNotice(const RunTimeError& error) {
  std::string notice = ErrorNotice(error);
  if (!notice.empty()) return notice;
  return "zelkvon: " + std::string(RuntimeErrorMessage(error.number)) + " (error " +
         std::to_string(error.number) + ")";
}
