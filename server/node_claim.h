// A node number held for one call. The claim is a record lock (of the open
// file description) on the node's lock file, so it holds across processes
// and across machines sharing the door directory over NFS; the door process
// inherits the descriptor, so a door that outlives its server (killed) keeps
// its node until it ends, and no server hands that node out meanwhile.
#pragma once

#include <string>

// A name fits the widest caller's-name field a drop file has (PCBOARD.SYS's
// 25 bytes), so it reads the same on the list, the status rows and any
// drop file the name travels in.
inline constexpr size_t kCallerNameWidth = 25;

struct NodeClaim {
  int node = 0;
  int lockFd = -1;  // held while open; not closed on exec for the door
  std::string dir;  // DOOR/nodes/N, only the server's user may enter it
};

// Tries once to claim `node` in the door directory `door`, making
// nodes/N/ (0700) and its NODE.LCK when missing. False when another process
// holds it; false with `problem` when the folder or lock cannot be made.
bool ClaimNode(const std::string& door, int node, NodeClaim& claim, std::string& problem);
void ReleaseNode(NodeClaim& claim);

// What the door is told of a call.
struct CallFiles {
  std::string caller;  // NAME@TAG, from CallerName
  std::string board;   // the board's tag, or the server's for telnet guests
  std::string speed;   // the connect speed
  int handle = -1;     // the caller's socket as the door inherits it
  int minutes = 60;
};

// NAME@TAG, the name cut (and its blanks at either end dropped) so the whole
// is at most kCallerNameWidth; control bytes become blanks.
std::string CallerName(const std::string& name, const std::string& tag);

// Writes the node's configuration NODE.CFG (four lines) and its DOOR32.SYS
// into the claimed folder; the configuration's path, or "" with `problem`.
std::string WriteNodeFiles(const NodeClaim& claim, const CallFiles& call, std::string& problem);
