/*
 * Makes this test process's private socket directories and builds environments that point to them.
 * The functions share one Base, made on first use, whose path() restores a vanished root and
 * empties both caches, so it has to run before a cache is read. SocketPlaceEnv turns the
 * directories into entries, which the other functions merge into a child's environment or set in
 * this process.
 */
#include "tests/support/socket_place.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace {

// One base per test process, removed by the process that made it (a
// forked child that exits leaves it to its parent).
class Base {
 public:
  Base() {
    char templ[] = "/tmp/zelkvon-place-XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp");
    path_ = templ;
    chmod(path_.c_str(), 0755);  // other users go through to their own
    owner_ = getpid();
  }
  ~Base() {
    if (getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A test may have mounted a fresh /tmp over the old one since.
  const std::string& path() {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0 && mkdir(path_.c_str(), 0755) == 0) {
      chmod(path_.c_str(), 0755);
      // The cached directories went with the old root; clearing them makes the next request create
      // them again.
      runtime.clear();
      tmp.clear();
    }
    return path_;
  }
  std::map<uid_t, std::string> runtime;
  std::string tmp;

 private:
  std::string path_;
  pid_t owner_ = 0;
};

Base& TheBase() {
  static Base base;
  return base;
}

gid_t GroupOf(uid_t uid) {
  // A uid without a passwd entry gets the group of the same number.
  if (const passwd* pw = getpwuid(uid)) return pw->pw_gid;
  return static_cast<gid_t>(uid);
}

}  // namespace

std::string PrivateRuntimeDir(uid_t uid) {
  Base& base = TheBase();
  const std::string users = base.path() + "/user";
  auto it = base.runtime.find(uid);
  if (it != base.runtime.end()) return it->second;
  // Laid out as /run/user/UID is, so root finds every user's beside its own.
  if (mkdir(users.c_str(), 0755) != 0 && errno != EEXIST)
    throw std::runtime_error("mkdir " + users);
  const std::string dir = users + "/" + std::to_string(uid);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error("mkdir " + dir);
  // A failed chown is tolerated for the process's own uid, since the directory it made is already
  // its own.
  if (chown(dir.c_str(), uid, GroupOf(uid)) != 0 && uid != geteuid()) {
    throw std::runtime_error("chown " + dir);
  }
  chmod(dir.c_str(), 0700);
  return base.runtime[uid] = dir;
}

std::string PrivateTmpDir() {
  Base& base = TheBase();
  const std::string dir = base.path() + "/tmp";
  if (!base.tmp.empty()) return base.tmp;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error("mkdir " + dir);
  // mkdir's mode is cut by the umask, so the open mode and the sticky bit are set here.
  chmod(dir.c_str(), 01777);
  return base.tmp = dir;
}

std::vector<std::string> SocketPlaceEnv(uid_t uid) {
  return {"XDG_RUNTIME_DIR=" + PrivateRuntimeDir(uid), "TMPDIR=" + PrivateTmpDir()};
}

void AddSocketPlaceEnv(std::vector<std::string>& env, uid_t uid) {
  for (const std::string& entry : SocketPlaceEnv(uid)) {
    // The '=' stays in the name, so "TMPDIR=" does not match an entry for "TMPDIR2=".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool set = false;
    for (const std::string& have : env) set = set || have.rfind(name, 0) == 0;
    if (!set) env.push_back(entry);
  }
}

std::vector<std::string> ChildEnvironment(std::vector<std::string> entries, uid_t uid,
                                          std::string_view drop) {
  // Added before the filter below, so that inherited socket places are left out as well.
  AddSocketPlaceEnv(entries, uid);
  const auto set = [&](std::string_view inherited) {
    const std::string_view name = inherited.substr(0, inherited.find('=') + 1);
    for (const std::string& entry : entries) {
      if (std::string_view(entry).substr(0, entry.find('=') + 1) == name) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view inherited(*e);
    // Every string starts with an empty prefix, so without the empty test a missing drop would
    // remove all inherited entries.
    if ((drop.empty() || inherited.rfind(drop, 0) != 0) && !set(inherited)) env.emplace_back(*e);
  }
  env.insert(env.end(), entries.begin(), entries.end());
  return env;
}

void UseSocketPlace(uid_t uid) {
  for (const std::string& entry : SocketPlaceEnv(uid)) {
    const size_t eq = entry.find('=');
    setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
}
