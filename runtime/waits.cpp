/*
 * Every wait here blocks through the current host's waiter, not directly.
 */
#include "runtime/waits.h"

#include "platform/signals.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/port.h"

void WaitSeconds(int n) {
  if (n <= 0) return;
  PortSync();
  RefreshConsole();
  const double end = MonotonicSeconds() + n;
  while (!HangupSignalled()) {
    // Measured against the fixed end, so a Sleep that returns early is resumed: 0.5 s into 2, 1.5
    // remain.
    const double left = end - MonotonicSeconds();
    if (left <= 0) break;
    CurrentHost().waiter->Sleep(left);
  }
}

void WaitForInput(double seconds) {
  PortSync();
  RefreshConsole();
  CurrentHost().waiter->WaitForInput(seconds);
}

void SettleBeforeAnswer() { CurrentHost().waiter->Settle(); }
