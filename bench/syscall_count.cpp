/*
 * Counts a child's system calls through ptrace. Start launches a thread that attaches, and spins
 * until state_ reports success or failure; Trace then resumes the child from stop to stop, and
 * Stop raises a flag, joins the thread and turns call numbers into names. Linux ties a traced
 * process to the thread that attached, so every ptrace call sits in Trace.
 */
#include "bench/syscall_count.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>

namespace {

std::string NameOf(long nr) {
  switch (nr) {
#ifdef SYS_poll
    case SYS_poll: return "poll";
#endif
    case SYS_ppoll: return "ppoll";
    case SYS_read: return "read";
    case SYS_write: return "write";
    case SYS_ioctl: return "ioctl";
    case SYS_clock_gettime: return "clock_gettime";
    case SYS_clock_nanosleep: return "clock_nanosleep";
    case SYS_futex: return "futex";
    case SYS_openat: return "openat";
    case SYS_close: return "close";
    case SYS_newfstatat: return "newfstatat";
    case SYS_rt_sigprocmask: return "rt_sigprocmask";
    case SYS_restart_syscall: return "restart_syscall";
    default: return "syscall " + std::to_string(nr);
  }
}

}  // namespace

bool SyscallCount::Start(pid_t pid) {
  pid_ = pid;
  stop_ = false;
  state_ = 0;
  counts_.clear();
  // Assigning over a joinable std::thread terminates the program, so even a failed Start needs a
  // Stop before the next one.
  tracer_ = std::thread([this] { Trace(); });
  while (state_ == 0) std::this_thread::yield();
  return state_ == 1;
}

void SyscallCount::Trace() {
  if (ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD) != 0 ||
      ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0) {
    state_ = -1;
    return;
  }
  int status = 0;
  // Seizing alone leaves the child running; the interrupt stops it, and PTRACE_SYSCALL below needs
  // it stopped.
  waitpid(pid_, &status, __WALL);
  state_ = 1;
  ptrace(PTRACE_SYSCALL, pid_, nullptr, nullptr);
  bool interrupting = false;
  for (;;) {
    if (stop_ && !interrupting) {
      ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr);
      interrupting = true;
    }
    // A short wait, so a door blocked in its own wait can be interrupted.
    const pid_t got = waitpid(pid_, &status, __WALL | WNOHANG);
    if (got == 0) {
      timespec pause{0, 200000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (got < 0 || WIFEXITED(status) || WIFSIGNALED(status)) return;
    if (!WIFSTOPPED(status)) continue;
    const int stop = WSTOPSIG(status);
    // PTRACE_O_TRACESYSGOOD sets bit 7, so a system call stop reads 133 where a plain SIGTRAP
    // reads 5.
    const bool syscallStop = stop == (SIGTRAP | 0x80);
    const bool eventStop = status >> 16 != 0;
    // A real signal is handed on; every other stop passes nothing.
    const long signal = !syscallStop && !eventStop ? stop : 0;
    if (interrupting) {
      // The first stop after the interrupt is where tracing ends.
      ptrace(PTRACE_DETACH, pid_, nullptr, reinterpret_cast<void*>(signal));
      return;
    }
    if (syscallStop) {
      __ptrace_syscall_info info{};
      // The child stops on entry to a call and again on exit; taking entries alone counts one read
      // once.
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        ++counts_[static_cast<long>(info.entry.nr)];
      }
    }
    ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(signal));
  }
}

std::map<std::string, long> SyscallCount::Stop() {
  stop_ = true;
  // After the join no thread writes counts_, so it is read without a lock.
  if (tracer_.joinable()) tracer_.join();
  std::map<std::string, long> named;
  for (const auto& [nr, n] : counts_) named[NameOf(nr)] += n;
  return named;
}
