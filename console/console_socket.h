// Where a door publishes its console, and the socket calls both ends use.
// Each user's doors keep their sockets in /tmp/zelkvon-UID, a directory only
// that user can enter; a socket's name comes from the absolute path of the
// node's configuration, so every node has its own and `--console CONFIG`
// finds it again. Root, who may attach to anyone's door, looks in all of them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// /tmp/zelkvon-UID.
std::string ConsoleSocketDir(uid_t uid);
// The directories root looks in: every /tmp/zelkvon-UID owned by its UID.
std::vector<std::string> AllConsoleSocketDirs();
// The configuration's absolute path, symbolic links resolved where it exists.
std::string AbsoluteConfigPath(const std::string& config);
// The socket's file name for a configuration's absolute path.
std::string ConsoleSocketName(const std::string& absoluteConfig);

// Creates `dir` if needed and checks it is a directory (not a link) of this
// user that nobody else can enter. False when it is not and cannot be made so.
bool PrivateDirReady(const std::string& dir);
// A listening socket at `path` that only this user can reach, replacing a
// stale one a killed door left. -1 when a live door listens there already
// or the socket cannot be made. Non-blocking, closed on exec.
int ListenAt(const std::string& path);
// A connected socket, or -1 with errno set. A non-blocking connect fails
// at once where a door's queue of connections is full.
int ConnectTo(const std::string& path, bool nonBlocking = false);
// The peer's user and process.
bool PeerCredentials(int fd, uid_t& uid, pid_t& pid);
// The user's login name, or the number when it has none.
std::string UserName(uid_t uid);
