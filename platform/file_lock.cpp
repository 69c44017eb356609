#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/safe_file.h"

namespace {

constexpr mode_t kLockMode = 0660;

int LockErrorNumber(int err) {
  return err == EACCES || err == EPERM || err == EROFS ? kPermissionDenied : kPathFileAccessError;
}

}  // namespace

FileLock::FileLock(std::string_view path) {
  if (path.empty()) RaiseError(kBadFileName);
  const std::string target = ResolvePath(path);
  // Made here: for the door's user and group, whatever the umask says.
  fd_ = OpenRegularFile(target, O_RDWR | O_EXCL, true, false);
  if (fd_ >= 0) {
    fchmod(fd_, kLockMode);
  } else if (fd_ == -EEXIST) {
    fd_ = OpenRegularFile(target, O_RDWR, false, false);
    // A lock file of an earlier version was readable by everyone, and so
    // could be held by anyone: take that away where it is the door's own.
    struct stat st {};
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0007) != 0) {
      fchmod(fd_, st.st_mode & 0770);
    }
  }
  if (fd_ < 0) {
    const int err = -fd_;
    fd_ = -1;
    RaiseError(LockErrorNumber(err));
  }
  TryAgain();
}

FileLock::~FileLock() { Close(); }

bool FileLock::TryAgain() {
  if (fd_ < 0 || held_) return held_;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // the whole file, however long
  while (fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;  // held elsewhere
    const int err = errno;
    Close();
    RaiseError(LockErrorNumber(err));
  }
  held_ = true;
  return true;
}

void FileLock::Close() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor releases the lock
  fd_ = -1;
  held_ = false;
}
