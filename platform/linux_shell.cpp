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
      pollfd fds[2] = {{SignalFd(), POLLIN, 0}, {port_.InputFd(), 0, 0}};
      const int timeout = port_.HasModemLines() ? 100 : -1;
      poll(fds, port_.IsOpen() ? 2 : 1, timeout);
      DrainSignalFd();
    }
  }
  GiveTerminalTo(getpgrp());
  console_.Resume();
}
