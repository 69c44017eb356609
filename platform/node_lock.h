// One door at a time on a node configuration: a door holds an exclusive
// record lock of its open file description on the lock file beside its
// configuration (NODE1.CFG.LCK for NODE1.CFG) for the whole call, so a
// second door on the same configuration is refused before its caller waits.
// The lock goes with the door, however it ends (the kernel drops it), and
// holds across machines that share the directory over NFS. The holder
// writes its process number into the file for the refusal to name.
#pragma once

#include <sys/types.h>

#include <string>

struct NodeLock {
  int fd = -1;       // held while open (close-on-exec: no shell inherits it)
  std::string path;  // the lock file
};

enum class NodeClaim {
  kHeld,        // this process holds the node now
  kInUse,       // another door holds it: `holder` is its process, 0 if unknown
  kUnavailable  // no lock could be made beside the configuration (`problem`)
};

// The lock file of the configuration at `configPath` (its real path, so two
// spellings of one file share a lock); "" when the configuration is not there.
std::string NodeLockPath(const std::string& configPath);

// Takes the node's lock once, without waiting. A lock the process inherited
// already held on the same file (a server that claimed the node before
// starting the door) counts as its own.
NodeClaim ClaimNodeLock(const std::string& configPath, NodeLock& lock, pid_t& holder,
                        std::string& problem);
void ReleaseNodeLock(NodeLock& lock);

// Whether another process holds the node now, asked without taking it (for
// a check): true with `holder` (0 if unknown) when one does.
bool NodeLockHeldElsewhere(const std::string& configPath, pid_t& holder);
