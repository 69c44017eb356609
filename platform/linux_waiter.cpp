#include <poll.h>

#include <cmath>
#include <vector>

#include "platform/linux_services.h"
#include "platform/signals.h"

namespace {
int Milliseconds(double seconds) {
  if (seconds <= 0) return 0;
  if (seconds > 3600) return 3600 * 1000;
  return static_cast<int>(std::ceil(seconds * 1000));
}
}  // namespace

void LinuxWaiter::WaitForInput(double seconds) {
  if (HangupSignalled()) return;
  // DCD raises no event a poll could see: look again in a tenth of a second.
  if (port_.HasModemLines() && seconds > 0.1) seconds = 0.1;
  static std::vector<pollfd> fds;  // kept, so a wait allocates nothing
  fds.clear();
  fds.push_back({SignalFd(), POLLIN, 0});
  if (port_.IsOpen()) fds.push_back({port_.InputFd(), POLLIN, 0});
  // The sysop's terminal, and the console socket with whatever attaches to it.
  console_.AddPollFds(fds);
  poll(fds.data(), static_cast<nfds_t>(fds.size()), Milliseconds(seconds));
  console_.NoteReady(fds);
  DrainSignalFd();
}

void LinuxWaiter::Sleep(double seconds) {
  const double end = clock_.Monotonic() + seconds;
  while (!HangupSignalled()) {
    const double left = end - clock_.Monotonic();
    if (left <= 0) return;
    pollfd p{SignalFd(), POLLIN, 0};
    poll(&p, 1, Milliseconds(left));
    DrainSignalFd();
  }
}
