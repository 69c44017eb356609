// Where the doors and consoles a test starts put and look for console
// sockets: places of this test process's own, so parallel runs never meet
// and nothing is put in the machine's shared /tmp/zelkvon-UID or
// /run/zelkvon.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// The runtime directory of `uid` for this test process: made on first use,
// owned by that user, mode 0700, as the system makes XDG_RUNTIME_DIR, and
// beside the other users' ones as in /run/user.
std::string PrivateRuntimeDir(uid_t uid);
// A directory open to every user with the sticky bit, as /tmp is: the
// TMPDIR of this test process's doors, where an attacker may be first.
std::string PrivateTmpDir();
// XDG_RUNTIME_DIR and TMPDIR entries pointing a program run as `uid` at
// the places above.
std::vector<std::string> SocketPlaceEnv(uid_t uid);
// Adds SocketPlaceEnv(uid) to `env` where `env` does not set the name already.
void AddSocketPlaceEnv(std::vector<std::string>& env, uid_t uid);
// The environment of a program a test starts as `uid`: this process's own
// entries, less those whose names start with `drop` and those `entries`
// set (the first of two would be the one a program finds), then `entries`,
// then the socket places where `entries` name none.
std::vector<std::string> ChildEnvironment(std::vector<std::string> entries, uid_t uid,
                                          std::string_view drop = {});
// Sets them in this process's own environment (before a plain exec).
void UseSocketPlace(uid_t uid);
