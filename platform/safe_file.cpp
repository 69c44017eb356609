#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/owned_fd.h"

namespace {

constexpr mode_t kPermissionBits = 0777;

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

struct flock WholeFile() {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return whole;
}

void HoldWhileWriting(int fd) {
  struct flock whole = WholeFile();
  [[maybe_unused]] const int held = fcntl(fd, F_OFD_SETLK, &whole);
}

// A replacement file left behind, removed unless a running door still
// writes it (and holds its lock).
void RemoveIfAbandoned(int dirFd, const std::string& name) {
  const int fd = openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) unlinkat(dirFd, name.c_str(), 0);  // a link under our pattern: junk
    return;
  }
  struct flock whole = WholeFile();
  if (fcntl(fd, F_OFD_SETLK, &whole) == 0) unlinkat(dirFd, name.c_str(), 0);
  close(fd);
}

// The old file itself, to be rewritten: a regular file, never a link.
int OpenInPlace(Replacement& r) {
  r.fd = openat(r.dirFd, r.base.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (r.fd < 0) return errno;
  struct stat st {};
  const int err = fstat(r.fd, &st) != 0 ? errno : ErrnoOfType(st.st_mode);
  if (err != 0) {
    close(r.fd);
    r.fd = -1;
    return err;
  }
  r.inPlace = true;
  return 0;
}

// Room for the new length before any old byte is overwritten: a full disk
// or a file-size limit then fails here, with the old file as it was.
int ReserveLength(int fd, std::string_view bytes) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  const off_t old = st.st_size;
  const auto size = static_cast<off_t>(bytes.size());
  if (size <= old) return 0;
  int err = fallocate(fd, 0, 0, size) == 0 ? 0 : errno;
  if (err == EOPNOTSUPP || err == ENOSYS) {
    // No reservation here (some network file systems): the tail beyond
    // the old end goes first instead.
    err = WriteAllAt(fd, bytes.substr(static_cast<size_t>(old)), old) && fsync(fd) == 0
              ? 0
              : (errno ? errno : EIO);
  }
  if (err != 0) {
    // Whatever part was taken goes again: the old bytes alone remain.
    [[maybe_unused]] const int cut = ftruncate(fd, old);
  }
  return err;
}

// The old bytes stay until the new ones are on the disk.
int FinishInPlace(Replacement& r, std::string_view bytes) {
  if (const int err = ReserveLength(r.fd, bytes)) return err;
  if (!WriteAllAt(r.fd, bytes, 0) || fsync(r.fd) != 0) return errno ? errno : EIO;
  if (ftruncate(r.fd, static_cast<off_t>(bytes.size())) != 0 || fsync(r.fd) != 0) return errno;
  return 0;
}

// A new file beside the old one; false (with `err`) when none can be made
// here or, with `keepOwner`, it cannot take the old file's owner, so the
// old file must be rewritten instead (`ownerRefused` says which).
bool CreateBeside(Replacement& r, int& err, bool keepOwner, bool& ownerRefused) {
  ownerRefused = false;
  for (int attempt = 0; attempt < 16 && r.fd < 0; ++attempt) {
    r.temp = "." + r.base + std::string(kReplacementInfix) + RandomTag() +
             std::string(kReplacementSuffix);
    // Owner-only until the contents and mode are final.
    r.fd =
        openat(r.dirFd, r.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (r.fd < 0 && errno != EEXIST) break;
  }
  if (r.fd < 0) {
    err = errno;
    r.temp.clear();
    return false;
  }
  // Held while it is written, so a door cleaning up leaves it alone.
  HoldWhileWriting(r.fd);
  r.mode = 0666 & ~CurrentUmask();
  if (r.hadOld) {
    r.mode = r.old.st_mode & kPermissionBits;
    if (r.old.st_uid != geteuid() || r.old.st_gid != getegid()) {
      if (!keepOwner) {
        // The group still, where the door's user belongs to it.
        [[maybe_unused]] const int kept = fchown(r.fd, static_cast<uid_t>(-1), r.old.st_gid);
      } else if (fchown(r.fd, r.old.st_uid, r.old.st_gid) != 0) {
        err = errno;
        ownerRefused = true;
        AbandonReplace(r);
        return false;
      }
    }
  }
  return true;
}

int FinishBeside(Replacement& r, std::string_view bytes) {
  if (!WriteAllAt(r.fd, bytes, 0) || fchmod(r.fd, r.mode) != 0 || fsync(r.fd) != 0) return errno;
  if (renameat(r.dirFd, r.temp.c_str(), r.dirFd, r.base.c_str()) != 0) return errno;
  r.temp.clear();
  return 0;
}

}  // namespace

int ReadRegularFile(const std::string& path, size_t limit, std::string& out, bool followLinks) {
  const int fd = OpenRegularFile(path, O_RDONLY, false, followLinks);
  if (fd < 0) return -fd;
  const OwnedFd f(fd);
  return ReadBounded(f.fd, limit, out);
}

int ReadBounded(int fd, size_t limit, std::string& out) {
  out.clear();
  std::vector<char> buf(8192);
  while (out.size() < limit) {
    const size_t want = std::min(buf.size(), limit - out.size());
    const ssize_t n = read(fd, buf.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    out.append(buf.data(), static_cast<size_t>(n));
  }
  return 0;
}

int OpenRegularFile(const std::string& path, int accessFlags, bool create, bool followLinks,
                    mode_t createMode) {
  int flags = accessFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (!followLinks) flags |= O_NOFOLLOW;
  if (create) flags |= O_CREAT;
  const int fd = open(path.c_str(), flags, createMode);
  if (fd < 0) return -errno;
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

namespace {

// Links followed to the file they name, at most this many in a row.
constexpr int kMaxLinks = 8;

std::string OwnerName(uid_t uid) {
  if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

int BeginReplaceAt(const std::string& path, Replacement& r, int links) {
  r = Replacement();
  r.dirFd = open(DirOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (r.dirFd < 0) return errno;
  r.base = BaseOf(path);
  r.path = path;
  if (r.base.empty() || r.base == "." || r.base == "..") return EISDIR;
  r.hadOld = false;
  if (fstatat(r.dirFd, r.base.c_str(), &r.old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(r.old.st_mode)) return EISDIR;
    if (S_ISLNK(r.old.st_mode)) {
      // A link of the door's own user or root gives the door no right it
      // lacks: its file is the one to write. Anyone else's is refused.
      const uid_t owner = r.old.st_uid;
      if ((owner != geteuid() && owner != 0) || links >= kMaxLinks) {
        r.refusal = links >= kMaxLinks ? "too many links in a row"
                                       : "a link owned by user " + OwnerName(owner);
        return ELOOP;
      }
      char target[PATH_MAX];
      const ssize_t n = readlinkat(r.dirFd, r.base.c_str(), target, sizeof target - 1);
      if (n <= 0) return errno ? errno : ELOOP;
      target[n] = '\0';
      const std::string next = target[0] == '/' ? std::string(target) : DirOf(path) + "/" + target;
      const int err = BeginReplaceAt(next, r, links + 1);
      if (err == 0 && !r.hadOld) {
        AbandonReplace(r);
        r.refusal = "a link to " + next + ", which is not there";
        return ENOENT;
      }
      return err;
    }
    // A FIFO or device at the name is replaced by a plain file and lends
    // it nothing.
    r.hadOld = S_ISREG(r.old.st_mode);
  } else if (errno != ENOENT) {
    return errno;
  }
  int err = 0;
  bool ownerRefused = false;
  if (CreateBeside(r, err, true, ownerRefused)) return 0;
  const bool cannotHere = err == EACCES || err == EPERM || err == EROFS;
  if (!r.hadOld || !cannotHere) return err;
  // Only the old file itself can keep its owner, or be written at all here.
  const int inPlace = OpenInPlace(r);
  if (inPlace == 0) return 0;
  if (ownerRefused && (inPlace == EACCES || inPlace == EPERM)) {
    // Neither keeps the owner, but the directory takes a new file: one of
    // the door's user, with the old mode, rather than no write-back at all.
    if (CreateBeside(r, err, false, ownerRefused)) return 0;
    return err;
  }
  return inPlace == ELOOP ? err : inPlace;
}

}  // namespace

int BeginReplace(const std::string& path, Replacement& r) { return BeginReplaceAt(path, r, 0); }

int FinishReplace(Replacement& r, std::string_view bytes) {
  if (r.fd < 0) return EBADF;
  const int err = r.inPlace ? FinishInPlace(r, bytes) : FinishBeside(r, bytes);
  AbandonReplace(r);
  return err;
}

void AbandonReplace(Replacement& r) {
  if (r.fd >= 0) close(r.fd);
  r.fd = -1;
  if (!r.temp.empty() && r.dirFd >= 0) unlinkat(r.dirFd, r.temp.c_str(), 0);
  r.temp.clear();
  r.inPlace = false;
}

Replacement::Replacement(Replacement&& other) noexcept { *this = std::move(other); }

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this == &other) return *this;
  AbandonReplace(*this);
  if (dirFd >= 0) close(dirFd);
  dirFd = std::exchange(other.dirFd, -1);
  fd = std::exchange(other.fd, -1);
  base = std::move(other.base);
  temp = std::exchange(other.temp, std::string());
  inPlace = std::exchange(other.inPlace, false);
  hadOld = other.hadOld;
  old = other.old;
  mode = other.mode;
  path = std::move(other.path);
  refusal = std::move(other.refusal);
  return *this;
}

Replacement::~Replacement() {
  AbandonReplace(*this);
  if (dirFd >= 0) close(dirFd);
}

int ReplaceFile(const std::string& path, std::string_view bytes) {
  Replacement r;
  if (const int err = BeginReplace(path, r)) return err;
  return FinishReplace(r, bytes);
}

void RemoveLeftoverReplacements(const std::vector<std::string>& paths) {
  std::vector<std::string> done;
  for (const std::string& path : paths) {
    const std::string dirPath = DirOf(path);
    if (std::find(done.begin(), done.end(), dirPath) != done.end()) continue;
    done.push_back(dirPath);
    std::vector<std::string> bases;
    for (const std::string& other : paths) {
      if (DirOf(other) == dirPath) bases.push_back(BaseOf(other));
    }
    DIR* d = opendir(dirPath.c_str());
    if (!d) continue;
    std::vector<std::string> leftovers;
    while (dirent* e = readdir(d)) {
      for (const std::string& base : bases) {
        if (IsReplacementOf(e->d_name, base)) {
          leftovers.emplace_back(e->d_name);
          break;
        }
      }
    }
    for (const std::string& name : leftovers) RemoveIfAbandoned(dirfd(d), name);
    closedir(d);
  }
}
