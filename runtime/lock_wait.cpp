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
// A lock is held for a few milliseconds by a door that is well; look again
// this often (the sleep costs nothing, and only while another door holds it).
constexpr double kRetrySeconds = 0.1;
}  // namespace

void WaitForLock(FileLock& lock) {
  if (lock.Held()) return;
  RefreshConsole();
  const double deadline = MonotonicSeconds() + kLockWaitSeconds;
  while (!lock.TryAgain()) {
    if (PortCarrierLost() == 1) RaiseCarrierLost();
    EventPoint();
    const double left = deadline - MonotonicSeconds();
    // A hang-up the door's handler did not end here must not keep it.
    if (left <= 0 || HangupSignalled()) {
      lock.Close();
      RaiseError(kPermissionDenied);
    }
    CurrentHost().waiter->Sleep(std::min(kRetrySeconds, left));
  }
}

void WaitForLockAlone(FileLock& lock) {
  if (lock.WaitUpTo(static_cast<unsigned>(kLockWaitSeconds))) return;
  lock.Close();
  RaiseError(kPermissionDenied);
}
