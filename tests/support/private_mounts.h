// Mounts seen by this test process and what it starts, and nobody else: a
// mount namespace of its own (root only), so a test may use the machine's
// exact shared paths (/tmp/zelkvon-UID) or a small file system without
// touching anything another test or developer sees.
#pragma once

#include <cstddef>
#include <string>

// Moves this process into a mount namespace of its own with an empty,
// world-writable, sticky /tmp; a checkout under /tmp that the process runs
// from stays reachable there. False when it cannot (not root).
bool PrivateTmp();
// Mounts a file system of `bytes` on the existing directory `dir`, with
// `mode` for its root; for a private namespace only (after PrivateTmp).
bool SmallFileSystem(const std::string& dir, size_t bytes, unsigned mode = 0777);
