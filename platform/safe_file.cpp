#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

constexpr mode_t kPermissionBits = 0777;

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ErrnoOfType(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : ENODEV;
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return true;
}

// 64 random bits as hex: a planted name cannot be guessed ahead.
std::string RandomTag() {
  unsigned long long bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    static unsigned long long counter = 0;
    bits = (static_cast<unsigned long long>(ts.tv_nsec) << 20) ^
           static_cast<unsigned long long>(ts.tv_sec) ^
           (static_cast<unsigned long long>(getpid()) << 40) ^ ++counter;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", bits);
  return text;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

bool IsReplacementOf(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + std::string(kReplacementInfix);
  return entry.size() > prefix.size() + kReplacementSuffix.size() &&
         entry.compare(0, prefix.size(), prefix) == 0 &&
         entry.compare(entry.size() - kReplacementSuffix.size(), kReplacementSuffix.size(),
                       kReplacementSuffix) == 0;
}

int RewriteInPlace(int dirFd, const std::string& base, std::string_view bytes) {
  const Fd f(openat(dirFd, base.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) return errno;
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return errno;
  if (const int err = ErrnoOfType(st.st_mode)) return err;
  // The old bytes stay until the new ones are on the disk.
  if (!WriteAllAt(f.fd, bytes, 0) || fsync(f.fd) != 0) return errno ? errno : EIO;
  if (ftruncate(f.fd, static_cast<off_t>(bytes.size())) != 0 || fsync(f.fd) != 0) return errno;
  return 0;
}

enum class Beside { kDone, kInPlace, kFailed };

// The new file beside the old one, renamed over it. kInPlace when this way
// cannot keep the old file's owner or cannot create a file here at all.
Beside ReplaceBeside(int dirFd, const std::string& base, std::string_view bytes,
                     const struct stat* old, int& err) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = "." + base + std::string(kReplacementInfix) + RandomTag() + std::string(kReplacementSuffix);
    // Owner-only until the contents and mode are final.
    fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    err = errno;
    const bool cannotCreate = err == EACCES || err == EPERM || err == EROFS;
    return old && cannotCreate ? Beside::kInPlace : Beside::kFailed;
  }
  const Fd f(fd);
  auto fail = [&](int e) {
    unlinkat(dirFd, temp.c_str(), 0);
    err = e;
    return Beside::kFailed;
  };
  mode_t mode = 0666 & ~CurrentUmask();
  if (old) {
    mode = old->st_mode & kPermissionBits;
    if ((old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(f.fd, old->st_uid, old->st_gid) != 0) {
      unlinkat(dirFd, temp.c_str(), 0);
      return Beside::kInPlace;  // only the old file itself can keep its owner
    }
  }
  if (!WriteAllAt(f.fd, bytes, 0)) return fail(errno);
  if (fchmod(f.fd, mode) != 0) return fail(errno);
  if (fsync(f.fd) != 0) return fail(errno);
  if (renameat(dirFd, temp.c_str(), dirFd, base.c_str()) != 0) return fail(errno);
  return Beside::kDone;
}

}  // namespace

int ReadRegularFile(const std::string& path, size_t limit, std::string& out, bool followLinks) {
  const int fd = OpenRegularFile(path, O_RDONLY, false, followLinks);
  if (fd < 0) return -fd;
  const Fd f(fd);
  out.clear();
  std::vector<char> buf(8192);
  while (out.size() < limit) {
    const size_t want = std::min(buf.size(), limit - out.size());
    const ssize_t n = read(f.fd, buf.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    out.append(buf.data(), static_cast<size_t>(n));
  }
  return 0;
}

int OpenRegularFile(const std::string& path, int accessFlags, bool create, bool followLinks) {
  int flags = accessFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (!followLinks) flags |= O_NOFOLLOW;
  if (create) flags |= O_CREAT;
  const int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return errno == EISDIR ? -EISDIR : -errno;
  struct stat st {};
  int err = fstat(fd, &st) == 0 ? ErrnoOfType(st.st_mode) : errno;
  if (err == 0) {
    // Reads and appends of a regular file may block as usual from here.
    const int now = fcntl(fd, F_GETFL);
    if (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    close(fd);
    return -err;
  }
  return fd;
}

int ReplaceFile(const std::string& path, std::string_view bytes) {
  const Fd dir(open(DirOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return errno;
  const std::string base = BaseOf(path);
  if (base.empty() || base == "." || base == "..") return EISDIR;
  struct stat st {};
  const struct stat* old = nullptr;
  if (fstatat(dir.fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A link, FIFO or device at the name is replaced by a plain file and
    // lends it nothing.
    if (S_ISREG(st.st_mode)) old = &st;
  } else if (errno != ENOENT) {
    return errno;
  }
  int err = 0;
  switch (ReplaceBeside(dir.fd, base, bytes, old, err)) {
    case Beside::kDone: return 0;
    case Beside::kFailed: return err;
    case Beside::kInPlace: return RewriteInPlace(dir.fd, base, bytes);
  }
  return EIO;
}

void RemoveLeftoverReplacements(const std::string& path) {
  const std::string dirPath = DirOf(path);
  const std::string base = BaseOf(path);
  DIR* d = opendir(dirPath.c_str());
  if (!d) return;
  std::vector<std::string> leftovers;
  while (dirent* e = readdir(d)) {
    if (IsReplacementOf(e->d_name, base)) leftovers.emplace_back(e->d_name);
  }
  for (const std::string& name : leftovers) unlinkat(dirfd(d), name.c_str(), 0);
  closedir(d);
}
