#include "console/console_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kPrefix = "/tmp/zelkvon-";
constexpr const char* kSuffix = ".sock";

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool AllDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

}  // namespace

std::string ConsoleSocketDir(uid_t uid) { return kPrefix + std::to_string(uid); }

std::vector<std::string> AllConsoleSocketDirs() {
  std::vector<std::string> dirs;
  DIR* tmp = opendir("/tmp");
  if (!tmp) return dirs;
  const std::string stem = std::string(kPrefix).substr(5);
  while (dirent* entry = readdir(tmp)) {
    const std::string name = entry->d_name;
    if (name.rfind(stem, 0) != 0 || !AllDigits(name.c_str() + stem.size())) continue;
    const std::string dir = "/tmp/" + name;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // A directory someone made under another user's number is not theirs.
    if (std::to_string(st.st_uid) != name.substr(stem.size())) continue;
    dirs.push_back(dir);
  }
  closedir(tmp);
  return dirs;
}

std::string AbsoluteConfigPath(const std::string& config) {
  char resolved[PATH_MAX];
  if (realpath(config.c_str(), resolved)) return resolved;
  if (!config.empty() && config[0] == '/') return config;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return config;
  return std::string(cwd) + "/" + config;
}

std::string ConsoleSocketName(const std::string& absoluteConfig) {
  // FNV-1a: short, stable, and spread well enough for a handful of nodes.
  uint64_t hash = 14695981039346656037ull;
  for (const char ch : absoluteConfig) {
    hash ^= static_cast<uint8_t>(ch);
    hash *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<size_t>(i)] = kHex[hash & 15];
  return name + kSuffix;
}

bool PrivateDirReady(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

int ListenAt(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return -1;  // not ours to remove
    // Never blocks: a live door with a full queue is still alive.
    const int probe = ConnectTo(path, true);
    if (probe >= 0 || errno == EAGAIN) {
      if (probe >= 0) close(probe);  // a door is alive on this configuration
      return -1;
    }
    unlink(path.c_str());  // left by a door that was killed
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Private from the moment it exists, not only after a chmod.
  const mode_t saved = umask(077);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(saved);
  // Room for a burst of connections: every listing connects to every door.
  if (!bound || listen(fd, SOMAXCONN) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int ConnectTo(const std::string& path, bool nonBlocking) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

bool PeerCredentials(int fd, uid_t& uid, pid_t& pid) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  uid = cred.uid;
  pid = cred.pid;
  return true;
}

std::string UserName(uid_t uid) {
  if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}
