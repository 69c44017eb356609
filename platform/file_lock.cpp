#include "platform/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error_detail.h"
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
  name_ = path;
  target_ = ResolvePath(path);
  role_ = ErrorRole();
  // Made here: for the door's user and group, whatever the umask says.
  fd_ = OpenRegularFile(target_, O_RDWR | O_EXCL, true, false, kLockMode);
  if (fd_ >= 0) {
    fchmod(fd_, kLockMode);
  } else if (fd_ == -EEXIST) {
    fd_ = OpenRegularFile(target_, O_RDWR, false, false);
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
    Fail(LockErrorNumber(err),
         err == ENODEV ? std::string("not a regular file") : std::strerror(err));
  }
  TryAgain();
}

FileLock::~FileLock() { Close(); }

void FileLock::Fail(int number, std::string reason) const {
  RaiseFileError(number, {"lock", name_, target_, std::move(reason), role_});
}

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
    Fail(LockErrorNumber(err), std::strerror(err));
  }
  held_ = true;
  return true;
}

namespace {
volatile sig_atomic_t alarmRang = 0;
void OnAlarm(int) { alarmRang = 1; }
}  // namespace

bool FileLock::WaitUpTo(double seconds) {
  if (fd_ < 0 || held_) return held_;
  if (seconds <= 0) return TryAgain();
  // The alarm breaks the kernel's wait: no SA_RESTART.
  struct sigaction ring {};
  struct sigaction before {};
  ring.sa_handler = OnAlarm;
  sigemptyset(&ring.sa_mask);
  sigaction(SIGALRM, &ring, &before);
  alarmRang = 0;
  // It rings again after the deadline (each second at the most), so one
  // that rang just before the wait began still ends it.
  const auto microseconds = [](double s) {
    const long long us = std::max(1LL, static_cast<long long>(s * 1e6));
    return timeval{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  };
  itimerval timer{};
  itimerval earlier{};
  timer.it_value = microseconds(seconds);
  timer.it_interval = microseconds(std::min(seconds, 1.0));
  setitimer(ITIMER_REAL, &timer, &earlier);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int err = 0;
  while (fcntl(fd_, F_OFD_SETLKW, &lock) != 0) {
    err = errno;
    if (err != EINTR || alarmRang) break;
    err = 0;
  }
  setitimer(ITIMER_REAL, &earlier, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  if (err == 0) {
    held_ = true;
  } else if (err != EINTR) {
    Close();
    Fail(LockErrorNumber(err), std::strerror(err));
  }
  return held_;
}

void FileLock::Close() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor releases the lock
  fd_ = -1;
  held_ = false;
}
