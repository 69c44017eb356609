#include "platform/error_detail.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/errors.h"

namespace {
ErrorDetail detail;
ErrorDetail context;

}  // namespace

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
  detail = {std::string(operation), std::string(path), AbsolutePath(path), std::strerror(err)};
}

void NoteErrorDetail(std::string_view operation, std::string_view path, std::string_view reason) {
  detail = {std::string(operation), std::string(path), AbsolutePath(path), std::string(reason)};
}

void SetErrorContext(std::string_view operation, std::string_view path, std::string_view resolved) {
  context = {std::string(operation), std::string(path), AbsolutePath(resolved), {}};
}

void ClearErrorContext() { context = {}; }

ErrorDetail LastErrorDetail() { return detail.operation.empty() ? context : detail; }

void ResetErrorDetail() {
  detail = {};
  context = {};
}
