#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {
int LockErrorNumber(int err) {
  return err == EACCES || err == EPERM || err == EROFS ? kPermissionDenied : kPathFileAccessError;
}
}  // namespace

FileLock::FileLock(std::string_view path) {
  if (path.empty()) RaiseError(kBadFileName);
  const std::string target = ResolvePath(path);
  // Read access is enough for flock, so a read-only lock file still works.
  fd_ = open(target.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) RaiseFileError(LockErrorNumber(errno), "lock", path, target, errno);
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;  // a signal is noticed later; keep waiting
    const int err = errno;
    Close();
    RaiseFileError(LockErrorNumber(err), "lock", path, target, err);
  }
}

FileLock::~FileLock() { Close(); }

void FileLock::Close() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor releases the lock
  fd_ = -1;
}
