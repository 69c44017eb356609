#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux_host.h"
#include "platform/signals.h"

namespace {
bool Gone(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// The caller hung up while the sysop was in the shell: end it, so the door
// can end the call and leave no process behind.
void EndShell(pid_t pid) {
  kill(pid, SIGHUP);
  for (int i = 0; i < 20 && !Gone(pid); ++i) poll(nullptr, 0, 100);
  if (!Gone(pid)) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
}  // namespace

void LinuxShell::Run() {
  if (!console_.Attached()) return;
  const char* shell = std::getenv("SHELL");
  if (!shell || !*shell) shell = "/bin/sh";
  console_.Suspend();
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    execl(shell, shell, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    for (;;) {
      if (Gone(pid)) break;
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
  // An interactive shell may have taken the terminal's foreground.
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, getpgrp());
  signal(SIGTTOU, SIG_DFL);
  console_.Resume();
}
