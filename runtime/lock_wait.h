// The wait for a lock that another door holds.
#pragma once

#include "platform/file_lock.h"

// How long a door waits for another one to finish with the lock.
inline constexpr double kLockWaitSeconds = 30;

// Returns once `lock` is held. Meanwhile the door's events are served, so a
// hang-up ends the door through its carrier-lost path at once and the time
// limit and the sysop's keys still act. A lock still held elsewhere after
// kLockWaitSeconds is run-time error 70 (permission denied), as a list that
// cannot be written is.
void WaitForLock(FileLock& lock);

// The same bound for a process with no caller to serve (the sysop's
// commands): the wait blocks in the kernel, and a Ctrl-C ends it as usual.
void WaitForLockAlone(FileLock& lock);
