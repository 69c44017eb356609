#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/linux_services.h"
#include "platform/signals.h"

namespace {

bool Reaped(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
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

// Waits until `over` says the shell has ended; a hang-up or a lost carrier
// calls `end` instead. A mirror is answered meanwhile.
template <typename Over, typename End>
void WaitForShell(LinuxSerialPort& port, ConsoleMirror* mirror, Over over, End end) {
  std::vector<pollfd> fds;
  while (!over()) {
    if (HangupSignalled() || port.CarrierLost()) {
      end();
      return;
    }
    fds.clear();
    fds.push_back({SignalFd(), POLLIN, 0});
    const bool line = port.IsOpen();
    if (line) fds.push_back({port.InputFd(), 0, 0});
    const bool wake = line && port.WakeFd() >= 0;
    if (wake) fds.push_back({port.WakeFd(), POLLIN, 0});
    if (mirror) mirror->AddPollFds(fds);
    poll(fds.data(), static_cast<nfds_t>(fds.size()), port.NeedsCarrierLook() ? 100 : -1);
    // Only a hang-up or a modem-line change is asked of the line here:
    // what the caller types waits for the door.
    if (line) {
      port.Polled(static_cast<short>(fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)),
                  wake ? fds[2].revents : 0);
    }
    port.Unpolled();
    DrainSignalFd();
    std::vector<PcKey> keys;  // none come while the shell has the terminal
    if (mirror) mirror->Service(keys);
  }
}

// The shell runs in the attached console's terminal, started and ended by
// that side; the door waits for it as for a shell of its own.
void RunAtAttachedConsole(ConsoleMirror& mirror, LinuxSerialPort& port) {
  if (!mirror.StartShell()) return;
  WaitForShell(
      port, &mirror, [&] { return mirror.ShellOver(); }, [&] { mirror.EndShell(); });
}

}  // namespace

void GiveTerminalTo(pid_t group) {
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, group);
  signal(SIGTTOU, SIG_DFL);
}

pid_t StartShellInForeground() {
  const char* shell = std::getenv("SHELL");
  if (!shell || !*shell) shell = "/bin/sh";
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    GiveTerminalTo(getpid());
    // What the door ignores, the shell must not inherit ignored.
    for (const int sig : {SIGPIPE, SIGXFSZ, SIGINT}) signal(sig, SIG_DFL);
    execl(shell, shell, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    setpgid(pid, pid);
    GiveTerminalTo(pid);
  }
  return pid;
}

void LinuxShell::Run() {
  if (!console_.Attached()) {
    if (ConsoleMirror* mirror = console_.Mirror()) RunAtAttachedConsole(*mirror, port_);
    return;
  }
  console_.Suspend();
  const pid_t pid = StartShellInForeground();
  if (pid > 0) {
    WaitForShell(
        port_, console_.Mirror(), [&] { return Reaped(pid); }, [&] { EndShell(pid); });
  }
  GiveTerminalTo(getpgrp());
  console_.Resume();
}
