#include "tests/support/pty_door.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int OpenMaster(std::string& slavePath) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slavePath = ptsname(master);
  // 80x25, as a caller's terminal would report.
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  return master;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

std::string DoorBinary() { return ZELKVON_BIN; }

PtyDoor::PtyDoor(Options options) : options_(std::move(options)) {
  std::string lineSlave;
  std::string sysopSlave;
  if (options_.line != Line::kNone) lineMaster_ = OpenMaster(lineSlave);
  if (options_.sysopTerminal) sysopMaster_ = OpenMaster(sysopSlave);

  // The run's own entries replace inherited ones of the same name: the
  // first of two would be the one a program finds.
  const auto overridden = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& extra : options_.env) {
      if (std::string_view(extra).substr(0, extra.find('=') + 1) == name) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).rfind("ZELKVON_COM", 0) != 0 && !overridden(*e)) env.emplace_back(*e);
  }
  if (options_.line == Line::kCom1Device) env.push_back("ZELKVON_COM1=" + lineSlave);
  if (options_.line == Line::kStdio) env.push_back("ZELKVON_COM1=stdio");
  for (const std::string& extra : options_.env) env.push_back(extra);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string binary = DoorBinary();
  std::string config = options_.config;
  char* argv[] = {binary.data(), config.data(), nullptr};

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    std::string terminal = options_.sysopTerminal          ? sysopSlave
                           : options_.line == Line::kStdio ? lineSlave
                                                           : "/dev/null";
    const int fd = open(terminal.c_str(), O_RDWR);
    if (fd < 0) _exit(126);
    if (options_.sysopTerminal || options_.line == Line::kStdio) ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(options_.dir.c_str()) != 0) _exit(125);
    if (options_.fileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(options_.fileSizeLimit),
                         static_cast<rlim_t>(options_.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    // After the terminals are open: the door needs no right to their devices.
    if (options_.unprivileged && geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(123);
    }
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
}

PtyDoor::~PtyDoor() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (lineMaster_ >= 0) close(lineMaster_);
  if (sysopMaster_ >= 0) close(sysopMaster_);
}

void PtyDoor::Pump(double timeoutSeconds) {
  pollfd fds[2];
  int n = 0;
  if (lineMaster_ >= 0) fds[n++] = {lineMaster_, POLLIN, 0};
  if (sysopMaster_ >= 0) fds[n++] = {sysopMaster_, POLLIN, 0};
  if (n == 0) return;
  if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(timeoutSeconds * 1000)) <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (!(fds[i].revents & POLLIN)) continue;
    char buf[4096];
    const ssize_t got = read(fds[i].fd, buf, sizeof buf);
    if (got <= 0) continue;
    (fds[i].fd == lineMaster_ ? received_ : sysopReceived_).append(buf, static_cast<size_t>(got));
  }
  if (options_.answerCursorQuery && lineMaster_ >= 0) {
    // Look only at what arrived since the last look (a query may straddle).
    size_t at = queryScan_;
    while ((at = received_.find("\x1b[6n", at)) != std::string::npos) {
      WriteAll(lineMaster_, "\x1b[1;1R");
      at += 4;
      queryScan_ = at;
    }
    if (received_.size() > queryScan_ + 3) queryScan_ = received_.size() - 3;
  }
}

void PtyDoor::Send(std::string_view bytes) { WriteAll(lineMaster_, bytes); }

void PtyDoor::SendSysop(std::string_view bytes) { WriteAll(sysopMaster_, bytes); }

bool PtyDoor::WaitFor(std::string_view needle, double timeoutSeconds, size_t from) {
  const double end = Now() + timeoutSeconds;
  while (received_.find(needle, from) == std::string::npos) {
    const double left = end - Now();
    if (left <= 0) return false;
    Pump(std::min(left, 0.2));
  }
  return true;
}

bool PtyDoor::WaitForSysop(std::string_view needle, double timeoutSeconds) {
  const double end = Now() + timeoutSeconds;
  while (sysopReceived_.find(needle) == std::string::npos) {
    const double left = end - Now();
    if (left <= 0) return false;
    Pump(std::min(left, 0.2));
  }
  return true;
}

void PtyDoor::HangUp() {
  if (lineMaster_ >= 0) close(lineMaster_);
  lineMaster_ = -1;
}

void PtyDoor::Kill(int signal) {
  if (!exited_) kill(pid_, signal);
}

int PtyDoor::WaitExit(double timeoutSeconds) {
  const double end = Now() + timeoutSeconds;
  while (!exited_) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (Now() > end) return -1;
    Pump(0.05);  // keep the lines drained so the door never blocks on output
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}
