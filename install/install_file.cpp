// The file-writing step of `make install` (install_kept.cmake), for a door
// directory that another user (the board's) may own: a file is written new
// beside its name and renamed over it, never opened through a link, and a
// name that is a link (or anything but a regular file) is reported and left
// alone. Run as root, so everything is done through the directory's handle.
//
//   zelkvon_install_file place DIR NAME SOURCE MODE   (MODE in octal)
//   zelkvon_install_file read DIR NAME COPY
//
// read copies DIR/NAME to COPY (a path of the installer's own) so that it
// can be compared without following a link. Exit status: 0 done, 2 NAME
// does not exist (read), 3 NAME is left alone, 1 any other failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kMissing = 2;
constexpr int kLeftAlone = 3;

// Names and link targets are the directory owner's: shown with nothing
// that a terminal would take as a control.
std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "zelkvon: %s: %s\n", Shown(what).c_str(), std::strerror(errno));
  return 1;
}

// Reports a name that is no regular file; it stays as it is.
int LeftAlone(int dir, const std::string& path, const std::string& name, const struct stat& st) {
  std::string what = "is not a regular file";
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = readlinkat(dir, name.c_str(), target, sizeof target - 1);
    what = "is a link";
    if (n >= 0) what += " to " + std::string(target, static_cast<size_t>(n));
  }
  std::fprintf(stderr, "zelkvon: left alone: %s %s\n", Shown(path).c_str(), Shown(what).c_str());
  return kLeftAlone;
}

bool CopyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

int Place(int dir, const std::string& path, const std::string& name, const char* source,
          mode_t mode) {
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    return LeftAlone(dir, path, name, st);
  }
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(source);
  // A name of its own beside the target: O_EXCL and O_NOFOLLOW make sure
  // it is a new file and nothing another user put there.
  std::random_device random;
  std::string temp;
  int out = -1;
  for (int tries = 0; tries < 16 && out < 0; ++tries) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    temp = "." + name + ".zvinstall-" + tag;
    out = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const int saved = errno;
    close(in);
    errno = saved;
    return Fail(path + ": a new file beside it");
  }
  const bool written = CopyAll(in, out) && fchmod(out, mode) == 0 && fsync(out) == 0;
  const int saved = errno;
  close(in);
  if (close(out) != 0 || !written || renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    const int why = written ? errno : saved;
    unlinkat(dir, temp.c_str(), 0);
    errno = why;
    return Fail(path);
  }
  return 0;
}

int Read(int dir, const std::string& path, const std::string& name, const char* copy) {
  // Non-blocking, so a FIFO put at the name cannot hold the install.
  const int in = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0 && errno == ENOENT) return kMissing;
  struct stat st {};
  if (in < 0) {
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      return LeftAlone(dir, path, name, st);
    }
    return Fail(path);
  }
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return LeftAlone(dir, path, name, st);
  }
  const int out = open(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return Fail(copy);
  }
  const bool copied = CopyAll(in, out);
  close(in);
  if (close(out) != 0 || !copied) return Fail(path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (!((verb == "place" && argc == 6) || (verb == "read" && argc == 5))) {
    std::fprintf(stderr, "usage: %s place DIR NAME SOURCE MODE | read DIR NAME COPY\n",
                 argc > 0 ? argv[0] : "zelkvon_install_file");
    return 1;
  }
  const std::string name = argv[3];
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    std::fprintf(stderr, "zelkvon: not a name in the door directory: %s\n", Shown(name).c_str());
    return 1;
  }
  const std::string path = std::string(argv[2]) + "/" + name;
  const int dir = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail(argv[2]);
  const int status = verb == "place" ? Place(dir, path, name, argv[4],
                                             static_cast<mode_t>(std::strtoul(argv[5], nullptr, 8)))
                                     : Read(dir, path, name, argv[4]);
  close(dir);
  return status;
}
