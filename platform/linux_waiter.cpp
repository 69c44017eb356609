#include <poll.h>

#include <vector>

#include "platform/linux_services.h"
#include "platform/signals.h"

namespace {
int Milliseconds(double seconds) {
  if (seconds <= 0) return 0;
  if (seconds > 3600) return 3600 * 1000;
  // Rounded up, so a wait never ends before its time.
  const double ms = seconds * 1000;
  const int whole = static_cast<int>(ms);
  return whole < ms ? whole + 1 : whole;
}
}  // namespace

double LinuxWaiter::PollSeconds(double seconds) const {
  // Where DCD changes wake no poll, look at it again in a tenth of a second.
  if (port_.NeedsCarrierLook() && seconds > 0.1) return 0.1;
  return seconds;
}

void LinuxWaiter::WaitForInput(double seconds) {
  if (HangupSignalled()) return;
  std::vector<pollfd>& fds = fds_;
  fds.clear();
  fds.push_back({SignalFd(), POLLIN, 0});
  const int line = port_.IsOpen() ? static_cast<int>(fds.size()) : -1;
  if (line >= 0) fds.push_back({port_.InputFd(), POLLIN, 0});
  const int wake = port_.WakeFd() >= 0 ? static_cast<int>(fds.size()) : -1;
  if (wake >= 0) fds.push_back({port_.WakeFd(), POLLIN, 0});
  // The sysop's terminal, and the console socket with whatever attaches to it.
  console_.AddPollFds(fds);
  if (poll(fds.data(), static_cast<nfds_t>(fds.size()), Milliseconds(PollSeconds(seconds))) < 0) {
    port_.Unpolled();
  } else if (line >= 0) {
    port_.Polled(fds[line].revents, wake >= 0 ? fds[wake].revents : 0);
  }
  console_.NoteReady(fds);
  if (fds[0].revents) DrainSignalFd();
}

// In the kernel's queue for the lock, so it changes hands the moment it is
// let go: doors quitting together are not held up by a retry interval.
bool LinuxWaiter::SleepOnLock(FileLock& lock, double seconds) {
  port_.Unpolled();
  return lock.WaitUpTo(seconds);
}

void LinuxWaiter::Sleep(double seconds) {
  port_.Unpolled();
  const double end = clock_.Monotonic() + seconds;
  while (!HangupSignalled()) {
    const double left = end - clock_.Monotonic();
    if (left <= 0) return;
    pollfd p{SignalFd(), POLLIN, 0};
    if (poll(&p, 1, Milliseconds(left)) > 0) DrainSignalFd();
  }
}
