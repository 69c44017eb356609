#include "tests/support/private_mounts.h"

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

namespace {

// The first name under /tmp of `path`, or "" when it lies elsewhere.
std::string TopUnderTmp(const std::string& path) {
  const std::string tmp = "/tmp/";
  if (path.compare(0, tmp.size(), tmp) != 0) return "";
  return path.substr(tmp.size(), path.find('/', tmp.size()) - tmp.size());
}

std::string Cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

std::string Exe() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

}  // namespace

bool PrivateTmp() {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
  // Nothing mounted here from now on reaches the machine's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  // A checkout built under /tmp (a CI clone, say) must stay reachable: the
  // tests run from it and start the door it built.
  const std::string cwd = Cwd();
  std::set<std::string> keep;
  for (const std::string& path : {cwd, Exe()}) {
    if (const std::string top = TopUnderTmp(path); !top.empty()) keep.insert(top);
  }
  const int oldTmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (oldTmp < 0) return false;
  bool ok = mount("zelkvon-tmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=256m") == 0;
  for (const std::string& top : keep) {
    const std::string from = "/proc/self/fd/" + std::to_string(oldTmp) + "/" + top;
    const std::string to = "/tmp/" + top;
    ok = ok && mkdir(to.c_str(), 0755) == 0 &&
         mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
  }
  close(oldTmp);
  return ok && (keep.empty() || chdir(cwd.c_str()) == 0);
}

bool SmallFileSystem(const std::string& dir, size_t bytes, unsigned mode) {
  // tmpfs reads mode as octal, hence %o: 4096 bytes and 0777 give "size=4096,mode=777".
  char options[64];
  std::snprintf(options, sizeof options, "size=%zu,mode=%o", bytes, mode);
  return mount("zelkvon-small", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
}
