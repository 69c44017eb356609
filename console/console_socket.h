// Where a door publishes its console, and the socket calls both ends use.
// A user's doors keep their sockets in a directory only that user can
// enter: $XDG_RUNTIME_DIR/zelkvon when the system made that runtime
// directory (nobody else can take it first), /run/zelkvon for root (only
// root can make it), else $TMPDIR/zelkvon-UID (/tmp by default), where
// another user could make the name first: then the door says so and runs
// without a console, and a console attaches to nothing there. A socket's
// name comes from the absolute path of the node's configuration, so every
// node has its own and `--console CONFIG` finds it again.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A directory a console looks in, and the user who must own it (and serve
// every socket in it).
struct SocketDir {
  std::string path;
  uid_t owner = 0;
};

// The directories this user's doors publish in, the first that can be
// made private taken: from the environment as above.
std::vector<std::string> PublishDirs();
// $TMPDIR/zelkvon-UID (the last resort, and the one another user can squat).
std::string TmpSocketDir(uid_t uid);
// The directories a console looks in: this user's own first, then every
// other user's (root may attach to anyone's door; others learn only that
// a door is there and not theirs).
std::vector<SocketDir> ConsoleSearchDirs();

// The configuration's absolute path, symbolic links resolved where it exists.
std::string AbsoluteConfigPath(const std::string& config);
// The socket's file name for a configuration's absolute path.
std::string ConsoleSocketName(const std::string& absoluteConfig);

// Empty when `dir` is a directory (not a link) of `owner` that nobody else
// may enter or write; otherwise what is wrong with it, to tell the sysop.
std::string DirFault(const std::string& dir, uid_t owner);
// Creates `dir` if needed and makes sure it is a private directory of this
// user (a directory of ours others could enter is closed). Empty when it
// is ready, else what is wrong.
std::string PrepareSocketDir(const std::string& dir);
// True when `dir` is ready (PrepareSocketDir found nothing wrong).
bool PrivateDirReady(const std::string& dir);
// A listening socket at `path` that only this user can reach, replacing a
// stale one a killed door left (or one another user's process serves).
// -1 when a live door of ours listens there already or the socket cannot
// be made. Non-blocking, closed on exec.
int ListenAt(const std::string& path);
// A connected socket, or -1 with errno set. A non-blocking connect fails
// at once where a door's queue of connections is full.
int ConnectTo(const std::string& path, bool nonBlocking = false);
// The peer's user and process.
bool PeerCredentials(int fd, uid_t& uid, pid_t& pid);
// The user's login name, or the number when it has none.
std::string UserName(uid_t uid);
