#include "platform/error_detail.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/errors.h"
#include "platform/platform_state.h"

// The sysop reads the message elsewhere than where the door ran.
std::string AbsolutePath(std::string_view path) {
  if (path.empty() || path[0] == '/') return std::string(path);
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return std::string(path);
  std::string full = cwd;
  if (full.back() != '/') full += '/';
  return full + std::string(path.substr(path.rfind("./", 0) == 0 ? 2 : 0));
}

void RaiseFileError(int number, std::string_view operation, std::string_view path,
                    std::string_view resolved, std::string_view reason) {
  ErrorDetail& detail = CurrentPlatform().detail;
  detail.operation = operation;
  detail.path = path;
  detail.resolved = AbsolutePath(resolved.empty() ? path : resolved);
  detail.reason = reason;
  RaiseError(number);
}

void RaiseFileError(int number, std::string_view operation, std::string_view path,
                    std::string_view resolved, int err) {
  RaiseFileError(number, operation, path, resolved, std::string_view(std::strerror(err)));
}

void NoteErrorDetail(std::string_view operation, std::string_view path, int err) {
  // A driver used outside a call has nobody to tell.
  if (PlatformState* p = InstalledPlatform()) {
    p->detail = {std::string(operation), std::string(path), AbsolutePath(path), std::strerror(err)};
  }
}

void SetErrorContext(std::string_view operation, std::string_view path, std::string_view resolved) {
  CurrentPlatform().context = {std::string(operation), std::string(path), AbsolutePath(resolved),
                               {}};
}

void ClearErrorContext() { CurrentPlatform().context = {}; }

ErrorDetail LastErrorDetail() {
  const PlatformState& p = CurrentPlatform();
  return p.detail.operation.empty() ? p.context : p.detail;
}

void ResetErrorDetail() {
  PlatformState& p = CurrentPlatform();
  p.detail = {};
  p.context = {};
}
