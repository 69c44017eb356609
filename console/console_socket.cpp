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
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSuffix = ".sock";
constexpr const char* kTmpStem = "zelkvon-";
constexpr const char* kUserRuntime = "/run/user";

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

// An absolute path from the environment, or empty.
std::string AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return "";
  std::string path = value;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string TmpRoot() {
  const std::string tmp = AbsoluteFromEnv("TMPDIR");
  return tmp.empty() ? "/tmp" : tmp;
}

void AddDir(std::vector<SocketDir>& dirs, const std::string& path, uid_t owner) {
  for (const SocketDir& d : dirs) {
    if (d.path == path) return;
  }
  dirs.push_back({path, owner});
}

// Every "<stem>N" in `parent` (N a user's number other than `except`), as
// `parent`/<stem>N`tail`, owned by N.
void AddUserDirs(std::vector<SocketDir>& dirs, const std::string& parent, const std::string& stem,
                 const std::string& tail, uid_t except) {
  DIR* d = opendir(parent.c_str());
  if (!d) return;
  while (dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name.rfind(stem, 0) != 0 || !AllDigits(name.c_str() + stem.size())) continue;
    const unsigned long number = std::strtoul(name.c_str() + stem.size(), nullptr, 10);
    if (number > UINT32_MAX || static_cast<uid_t>(number) == except) continue;
    AddDir(dirs, parent + "/" + name + tail, static_cast<uid_t>(number));
  }
  closedir(d);
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::vector<std::string> PublishDirs() {
  const uid_t me = geteuid();
  std::vector<std::string> dirs;
  // The runtime directory counts only when it is what the system makes:
  // this user's own, closed to everyone else.
  if (const std::string runtime = AbsoluteFromEnv("XDG_RUNTIME_DIR");
      !runtime.empty() && DirFault(runtime, me).empty()) {
    dirs.push_back(runtime + "/zelkvon");
  }
  if (me == 0) dirs.emplace_back("/run/zelkvon");
  dirs.push_back(TmpSocketDir(me));
  return dirs;
}

std::string TmpSocketDir(uid_t uid) { return TmpRoot() + "/" + kTmpStem + std::to_string(uid); }

std::vector<SocketDir> ConsoleSearchDirs() {
  const uid_t me = geteuid();
  std::vector<SocketDir> dirs;
  // A door started by the board may have had another environment than
  // this terminal: every place this user's doors may have taken.
  const std::string runtime = AbsoluteFromEnv("XDG_RUNTIME_DIR");
  if (!runtime.empty()) AddDir(dirs, runtime + "/zelkvon", me);
  AddDir(dirs, std::string(kUserRuntime) + "/" + std::to_string(me) + "/zelkvon", me);
  if (me == 0) AddDir(dirs, "/run/zelkvon", me);
  AddDir(dirs, TmpSocketDir(me), me);
  AddDir(dirs, "/tmp/" + std::string(kTmpStem) + std::to_string(me), me);
  if (me != 0) AddDir(dirs, "/run/zelkvon", 0);
  // Other users' runtime directories sit beside this one's (/run/user/N).
  if (const size_t slash = runtime.rfind('/'); slash != std::string::npos && slash > 0) {
    AddUserDirs(dirs, runtime.substr(0, slash), "", "/zelkvon", me);
  }
  AddUserDirs(dirs, kUserRuntime, "", "/zelkvon", me);
  AddUserDirs(dirs, TmpRoot(), kTmpStem, "", me);
  AddUserDirs(dirs, "/tmp", kTmpStem, "", me);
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

std::string DirFault(const std::string& dir, uid_t owner) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return dir + " is a link";
  if (!S_ISDIR(st.st_mode)) return dir + " is not a directory";
  if (st.st_uid != owner) {
    return dir + " belongs to user " + UserName(st.st_uid) + ", not " + UserName(owner);
  }
  if ((st.st_mode & 077) != 0)
    return dir + " is open to other users (mode " + ModeText(st.st_mode) + ")";
  return "";
}

std::string PrepareSocketDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
  struct stat st {};
  // Ours but open to others (made by hand, say): closed before any use.
  if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
      (st.st_mode & 077) != 0) {
    chmod(dir.c_str(), 0700);
  }
  return DirFault(dir, geteuid());
}

bool PrivateDirReady(const std::string& dir) { return PrepareSocketDir(dir).empty(); }

int ListenAt(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      errno = EEXIST;  // not ours to remove
      return -1;
    }
    // Never blocks: a live door with a full queue is still alive.
    const int probe = ConnectTo(path, true);
    if (probe < 0 && errno == EAGAIN) {
      errno = EADDRINUSE;
      return -1;
    }
    if (probe >= 0) {
      uid_t uid = 0;
      pid_t pid = 0;
      const bool ours = PeerCredentials(probe, uid, pid) && uid == geteuid();
      close(probe);
      if (ours) {
        errno = EADDRINUSE;  // a door is alive on this configuration
        return -1;
      }
    }
    // Left by a door that was killed, or served by another user's process.
    unlink(path.c_str());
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
