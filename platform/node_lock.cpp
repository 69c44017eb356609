#include "platform/node_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/safe_file.h"

namespace {

// Readable and writable by the doors' user and group only: anyone who can
// open it could hold the node.
constexpr mode_t kLockMode = 0660;

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

bool TryLock(int fd) {
  struct flock lock = WholeFile(F_WRLCK);
  int result;
  do result = fcntl(fd, F_OFD_SETLK, &lock);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

// The process number the holder wrote, 0 when there is none to read.
pid_t HolderOf(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 && pid <= INT_MAX && (*end == '\n' || *end == '\0') ? static_cast<pid_t>(pid) : 0;
}

// A descriptor this process already has on the lock file whose open file
// description holds the lock: taking it again on that description succeeds.
int InheritedHolder(const struct stat& file) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  int found = -1;
  const int own = dirfd(fds);
  while (dirent* entry = readdir(fds)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || end == entry->d_name || fd == own) continue;
    struct stat st {};
    if (fstat(static_cast<int>(fd), &st) != 0 || st.st_dev != file.st_dev ||
        st.st_ino != file.st_ino) {
      continue;
    }
    if (TryLock(static_cast<int>(fd))) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(fds);
  return found;
}

}  // namespace

std::string NodeLockPath(const std::string& configPath) {
  char real[PATH_MAX];
  if (!realpath(configPath.c_str(), real)) return "";
  return std::string(real) + ".LCK";
}

NodeClaim ClaimNodeLock(const std::string& configPath, NodeLock& lock, pid_t& holder,
                        std::string& problem) {
  holder = 0;
  lock.path = NodeLockPath(configPath);
  if (lock.path.empty()) return NodeClaim::kHeld;  // no configuration: its reading says so
  int fd = OpenRegularFile(lock.path, O_RDWR, true, false, kLockMode);
  if (fd < 0) {
    problem = "cannot make " + lock.path + ": " + std::strerror(-fd);
    return NodeClaim::kUnavailable;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (!TryLock(fd)) {
    if (errno != EAGAIN && errno != EACCES) {
      problem = "cannot lock " + lock.path + ": " + std::strerror(errno);
      close(fd);
      return NodeClaim::kUnavailable;
    }
    struct stat file {};
    const int inherited = fstat(fd, &file) == 0 ? InheritedHolder(file) : -1;
    if (inherited < 0) {
      holder = HolderOf(fd);
      close(fd);
      return NodeClaim::kInUse;
    }
    // Held through what was handed down; this descriptor is the door's own
    // way to write its number and needs no lock of its own.
  }
  const std::string text = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
  }
  lock.fd = fd;
  return NodeClaim::kHeld;
}

void ReleaseNodeLock(NodeLock& lock) {
  if (lock.fd >= 0) close(lock.fd);
  lock.fd = -1;
}

bool NodeLockHeldElsewhere(const std::string& configPath, pid_t& holder) {
  holder = 0;
  const std::string path = NodeLockPath(configPath);
  if (path.empty()) return false;
  const int fd = OpenRegularFile(path, O_RDONLY, false, false);
  if (fd < 0) return false;
  struct flock lock = WholeFile(F_WRLCK);
  const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  if (held) holder = HolderOf(fd);
  close(fd);
  return held;
}
