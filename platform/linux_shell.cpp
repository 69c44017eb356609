#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux_services.h"
#include "platform/signals.h"

namespace {

bool Reaped(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Hands the terminal's foreground to a process group; a background caller
// must not be stopped for asking.
void GiveTerminalTo(pid_t group) {
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, group);
  signal(SIGTTOU, SIG_DFL);
}

// The caller hung up while the sysop was in the shell: end the shell and
// everything it started, so the door can end the call and leave nothing.
void EndShell(pid_t pid) {
  kill(-pid, SIGHUP);
  kill(pid, SIGHUP);
  for (int i = 0; i < 20; ++i) {
    if (Reaped(pid)) {
      kill(-pid, SIGKILL);
      return;
    }
    poll(nullptr, 0, 100);
  }
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

void LinuxShell::Run() {
  if (!console_.Attached()) return;
  const char* shell = std::getenv("SHELL");
  if (!shell || !*shell) shell = "/bin/sh";
  console_.Suspend();
  const pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own, in the terminal's foreground, so the
    // door can end all of it if the caller hangs up.
    setpgid(0, 0);
    GiveTerminalTo(getpid());
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    execl(shell, shell, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    setpgid(pid, pid);
    GiveTerminalTo(pid);
    for (;;) {
      if (Reaped(pid)) break;
      if (HangupSignalled() || port_.CarrierLost()) {
        EndShell(pid);
        break;
      }
      pollfd fds[3] = {{SignalFd(), POLLIN, 0}, {port_.InputFd(), 0, 0}, {port_.WakeFd(), POLLIN, 0}};
      const int timeout = port_.NeedsCarrierLook() ? 100 : -1;
      const nfds_t count = !port_.IsOpen() ? 1 : port_.WakeFd() >= 0 ? 3 : 2;
      if (poll(fds, count, timeout) > 0 && port_.IsOpen()) {
        // Only a hang-up is asked of the line here: the typed bytes wait.
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) port_.Polled(fds[1].revents, fds[2].revents);
        else if (count == 3 && fds[2].revents) port_.Polled(0, fds[2].revents);
      }
      port_.Unpolled();
      DrainSignalFd();
    }
  }
  GiveTerminalTo(getpgrp());
  console_.Resume();
}
