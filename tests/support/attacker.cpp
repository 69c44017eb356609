/*
 * Finds or creates a local account and runs a test step under its ids in a forked child, so the
 * test process itself stays root.
 */
#include "tests/support/attacker.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {
constexpr const char* kName = "zvattacker";

bool Lookup(LocalUser& user) {
  if (const passwd* pw = getpwnam(kName)) {
    user = {pw->pw_uid, pw->pw_gid};
    return true;
  }
  return false;
}
}  // namespace

bool RunningAsRoot() { return geteuid() == 0; }

LocalUser Attacker() {
  LocalUser user;
  if (!RunningAsRoot()) return user;
  if (Lookup(user)) return user;
  const int rc = std::system(
      "useradd --system --user-group --no-create-home "
      "--shell /usr/sbin/nologin zvattacker >/dev/null 2>&1");
  if (rc != 0 || !Lookup(user)) return {65534, 65534};  // nobody, when useradd is missing
  return user;
}

bool RunAs(const LocalUser& user, const std::function<bool()>& step) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The order matters: once setuid has given up root, changing the groups is no longer
    // permitted.
    if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(3);
    // _exit ends the child without running the exit handlers it inherited from the test process.
    _exit(step() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
