/*
 * Turns signals into flags and a byte in a non-blocking pipe, so that ordinary code can act on
 * them outside the handlers. A handler with a flag sets it before it writes the byte, so code
 * woken through SignalFd finds the flag already set.
 */
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {
volatile sig_atomic_t hangup = 0;
volatile sig_atomic_t resized = 0;
int pipeFds[2] = {-1, -1};

void Wake() {
  if (pipeFds[1] >= 0) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(pipeFds[1], &byte, 1);
    errno = saved;
  }
}

void OnHangup(int) {
  hangup = 1;
  Wake();
}

void OnChild(int) { Wake(); }

void OnResize(int) {
  resized = 1;
  Wake();
}

void Catch(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}
}  // namespace

void InstallSignalHandlers() {
  // A repeated call keeps the existing pipe. Without a pipe the flags still work; only the wake-up
  // is missing.
  if (pipeFds[0] < 0 && pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    pipeFds[0] = pipeFds[1] = -1;
  }
  Catch(SIGHUP, OnHangup);
  Catch(SIGTERM, OnHangup);
  Catch(SIGCHLD, OnChild);
  Catch(SIGWINCH, OnResize);
  // A broken line or a file-size limit must come back as an error from
  // write, not kill the door before it returns the drop file.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool HangupSignalled() { return hangup != 0; }

bool TakeResizeSignal() {
  const bool was = resized != 0;
  resized = 0;
  return was;
}

void SimulateHangupSignal() {
  hangup = 1;
  Wake();
}

void ClearHangupSignal() {
  hangup = 0;
  DrainSignalFd();
}

int SignalFd() { return pipeFds[0]; }

void DrainSignalFd() {
  if (pipeFds[0] < 0) return;
  char buf[64];
  // Ends when the empty pipe makes read fail instead of block.
  while (read(pipeFds[0], buf, sizeof buf) > 0) {
  }
}
