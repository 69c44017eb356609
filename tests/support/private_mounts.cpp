/*
 * Both mounts are tmpfs file systems, made only for the mount namespace that PrivateTmp has to set
 * up first.
 */
#include "tests/support/private_mounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

bool PrivateTmp() {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
  // Nothing mounted here from now on reaches the machine's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("zelkvon-tmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=256m") == 0;
}

bool SmallFileSystem(const std::string& dir, size_t bytes, unsigned mode) {
  // tmpfs reads mode as octal, hence %o: 4096 bytes and 0777 give "size=4096,mode=777".
  char options[64];
  std::snprintf(options, sizeof options, "size=%zu,mode=%o", bytes, mode);
  return mount("zelkvon-small", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
}
