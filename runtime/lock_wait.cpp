#include "runtime/lock_wait.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/signals.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/events.h"
#include "runtime/host.h"
#include "runtime/port.h"

namespace {
// The door waits for the lock in the kernel, which hands it over the moment
// it is let go; it looks up this often to serve its events.
constexpr double kServeEverySeconds = 0.1;
}  // namespace

void WaitForLock(FileLock& lock) {
  if (lock.Held()) return;
  RefreshConsole();
  const double deadline = MonotonicSeconds() + kLockWaitSeconds;
  while (!lock.Held()) {
    if (PortCarrierLost() == 1) RaiseCarrierLost();
    EventPoint();
    const double left = deadline - MonotonicSeconds();
    // A hang-up the door's handler did not end here must not keep it.
    if (left <= 0 || HangupSignalled()) {
      lock.Close();
      RaiseError(kPermissionDenied);
    }
    CurrentHost().waiter->SleepOnLock(lock, std::min(kServeEverySeconds, left));
  }
}

void WaitForLockAlone(FileLock& lock) {
  if (lock.WaitUpTo(kLockWaitSeconds)) return;
  lock.Close();
  RaiseError(kPermissionDenied);
}
