// A second, unprivileged local user for tests that run as root: the one who
// can write the door directory and plants things in it, or the door's user
// on a directory it may not write.
#pragma once

#include <sys/types.h>

#include <functional>

struct LocalUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

// True when the tests run as root, so other users can be made and become.
bool RunningAsRoot();
// The attacker's account, made on first use (root only; uid 0 otherwise).
LocalUser Attacker();
// Runs `step` in a child process as `user`; true when it returned normally
// and `step` gave true.
bool RunAs(const LocalUser& user, const std::function<bool()>& step);
