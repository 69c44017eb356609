/*
 * Runs a program in a forked child whose terminals are pseudo-terminals or a loopback socket, and
 * plays the people at the other ends from the parent. The constructor opens the lines and builds
 * the environment and arguments before the fork, then the child rearranges its descriptors and
 * rights and executes. The waiting methods loop over Pump, which appends arrivals to received_ and
 * sysopReceived_, so tests search everything seen so far. exited_ and status_ record that the
 * child was reaped, which keeps later waits, Kill and the destructor from touching its pid again.
 */
#include "tests/support/pty_door.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <stdexcept>

#include "console/console_socket.h"
#include "tests/support/socket_place.h"

extern char** environ;

namespace {

// Short writes continue with the rest and EINTR is retried. Any other error ends the loop without
// a report, so sending after HangUp, when the descriptor is -1, does nothing.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A listening loopback socket and its port.
int Listen(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one and getsockname reads it back; runs side by
  // side do not collide.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 1) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no loopback socket");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// The kernel completes the connection from the listener's backlog, so one process can connect
// first and accept afterwards.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("no loopback connection");
  }
  return fd;
}

// Debian's telnet client on a new pseudo-terminal, connecting to `port`.
pid_t StartTelnet(int port, int& master) {
  std::string slave;
  master = OpenPtyMaster(slave);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    TakeTerminal(slave);
    const std::string portText = std::to_string(port);
    execlp("telnet", "telnet", "127.0.0.1", portText.c_str(), static_cast<char*>(nullptr));
    // _exit skips the exit handlers and buffered output the child inherited from the test process.
    _exit(127);
  }
  return pid;
}

}  // namespace

int OpenPtyMaster(std::string& slavePath, int rows, int cols) {
  // Close-on-exec keeps the master out of every program started later. An inherited copy would
  // hold the line open after HangUp closed this one.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slavePath = ptsname(master);
  // 80x25 unless asked otherwise, as a caller's terminal would report.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master, TIOCSWINSZ, &size);
  return master;
}

// The order matters: only a session leader without a controlling terminal can take one, so setsid
// comes before TIOCSCTTY.
void TakeTerminal(const std::string& slavePath) {
  setsid();
  const int fd = open(slavePath.c_str(), O_RDWR);
  if (fd < 0) _exit(126);
  ioctl(fd, TIOCSCTTY, 0);
  dup2(fd, 0);
  dup2(fd, 1);
  dup2(fd, 2);
}

double SteadySeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string DoorBinary() { return ZELKVON_BIN; }

PtyDoor::PtyDoor(Options options) : options_(std::move(options)) {
  // Here pid_ is the telnet client itself, so Kill and WaitExit act on it. socketDir_ stays empty,
  // so the destructor looks for no console socket.
  if (options_.line == Line::kTelnetTo) {
    pid_ = StartTelnet(options_.telnetPort, lineMaster_);
    return;
  }
  std::string lineSlave;
  std::string sysopSlave;
  if (options_.line != Line::kNone) lineMaster_ = OpenPtyMaster(lineSlave);
  if (options_.sysopTerminal) {
    sysopMaster_ = OpenPtyMaster(sysopSlave, options_.sysopRows, options_.sysopCols);
  }
  int doorSocket = -1;
  if (options_.line == Line::kSocket) {
    int port = 0;
    const int listener = Listen(port);
    if (options_.telnetClient) {
      telnetPid_ = StartTelnet(port, lineMaster_);
    } else {
      lineMaster_ = Connect(port);
    }
    // The limit of 10 seconds turns a client that never calls into an exception; accept4 alone
    // would block the test.
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) throw std::runtime_error("no connection to the door's socket");
    doorSocket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
  }

  std::vector<std::string> extras;
  if (options_.line == Line::kCom1Device) extras.push_back("ZELKVON_COM1=" + lineSlave);
  if (options_.com1IsSysopTerminal) extras.push_back("ZELKVON_COM1=" + sysopSlave);
  // A socket on a chosen lineHandle gets no ZELKVON_COM1 entry here; only a line on standard input
  // and output does.
  if (options_.line == Line::kStdio ||
      (options_.line == Line::kSocket && options_.lineHandle < 0)) {
    extras.push_back("ZELKVON_COM1=stdio");
  }
  extras.insert(extras.end(), options_.env.begin(), options_.env.end());
  std::vector<std::string> env = ChildEnvironment(
      extras, options_.unprivileged && geteuid() == 0 ? 65534 : geteuid(), "ZELKVON_COM");
  // The door publishes its console in its runtime directory (when it has one).
  constexpr std::string_view kRuntime = "XDG_RUNTIME_DIR=/";
  // The prefix includes the slash, so only an absolute directory matches, and the slash is kept:
  // "XDG_RUNTIME_DIR=/run/x" is cut at 17 - 1 = 16 and gives "/run/x/zelkvon".
  for (const std::string& entry : env) {
    if (entry.rfind(kRuntime, 0) == 0) socketDir_ = entry.substr(kRuntime.size() - 1) + "/zelkvon";
  }
  // These pointers reach into the strings of env, which must not change or grow before the child
  // has executed. The same holds for words and argv.
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // With a wrapper, its first word becomes argv[0]. execve searches no PATH and runs after the
  // chdir, so a relative program name counts from options_.dir. The configuration stays one
  // argument even when it contains spaces.
  std::vector<std::string> words = options_.wrapper;
  words.push_back(options_.program.empty() ? DoorBinary() : options_.program);
  words.push_back(options_.config);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    // A kCom1Device line without a sysop terminal gets /dev/null here, because the door opens that
    // line by the name in ZELKVON_COM1.
    std::string terminal = options_.sysopTerminal          ? sysopSlave
                           : options_.line == Line::kStdio ? lineSlave
                                                           : "/dev/null";
    const int fd = open(terminal.c_str(), O_RDWR);
    if (fd < 0) _exit(126);
    if (options_.sysopTerminal || options_.line == Line::kStdio) ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    // The socket replaces descriptors 0 and 1 only after the terminal was attached, so a sysop
    // terminal remains the controlling terminal. dup2 copies lose the close-on-exec flag that
    // doorSocket carries.
    if (doorSocket >= 0 && options_.lineHandle < 0) {
      dup2(doorSocket, 0);
      dup2(doorSocket, 1);
    } else if (doorSocket >= 0) {
      dup2(doorSocket, options_.lineHandle);  // the copy is inherited across exec
    }
    if (options_.handDown >= 0) dup2(options_.handDown, options_.handDownAt);
    // Opened before the chdir and the change of user, so a relative stderrPath counts from the
    // tests' directory and the file is created with the tests' rights.
    const int err = options_.stderrPath.empty()
                        ? open("/dev/null", O_WRONLY)
                        : open(options_.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(err, 2);
    // Each failed step has its own exit status, which WaitExit passes on: 126 terminal, 125
    // directory, 124 size limit, 123 user, 127 program.
    if (chdir(options_.dir.c_str()) != 0) _exit(125);
    if (options_.fileSizeLimit > 0) {
      // Soft and hard limit are equal, so a door running as nobody cannot raise it again.
      const rlimit limit{static_cast<rlim_t>(options_.fileSizeLimit),
                         static_cast<rlim_t>(options_.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    // After the terminals are open: the door needs no right to their devices.
    if (options_.unprivileged && geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // Groups go first: once setuid has given up root, setgroups and setgid would be refused.
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(123);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent's copy must go, or the caller's end would see no end of file when the door closes
  // its own.
  if (doorSocket >= 0) close(doorSocket);
}

// A door still running is killed and reaped before its socket is probed; a live one would still be
// listening and its socket would stay.
PtyDoor::~PtyDoor() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  // A door killed here or by the test left its console socket: the one it
  // made goes, once nobody listens on it.
  if (pid_ > 0 && !socketDir_.empty()) {
    constexpr uid_t kNobody = 65534;
    const uid_t uid = options_.unprivileged && geteuid() == 0 ? kNobody : geteuid();
    RemoveDeadDoorSocket(socketDir_, options_.dir, options_.config, uid);
  }
  if (lineMaster_ >= 0) close(lineMaster_);
  if (sysopMaster_ >= 0) close(sysopMaster_);
  if (telnetPid_ > 0) {
    kill(telnetPid_, SIGKILL);
    waitpid(telnetPid_, nullptr, 0);
  }
}

// One poll and at most one read of 4096 bytes per terminal, so callers loop for more. A timeout of
// 0 takes only what is already waiting.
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
    // Each cursor position query is answered once, with row 1, column 1; queryScan_ then moves
    // past it.
    while ((at = received_.find("\x1b[6n", at)) != std::string::npos) {
      WriteAll(lineMaster_, "\x1b[1;1R");
      at += 4;
      queryScan_ = at;
    }
    // The last three bytes stay in view, one less than a query's length. If 100 bytes end in the
    // first three of a query, the scan resumes at 97 and finds it when the fourth arrives. The
    // comparison also keeps the unsigned subtraction from wrapping on a short buffer.
    if (received_.size() > queryScan_ + 3) queryScan_ = received_.size() - 3;
  }
}

void PtyDoor::Send(std::string_view bytes) { WriteAll(lineMaster_, bytes); }

void PtyDoor::SendSysop(std::string_view bytes) { WriteAll(sysopMaster_, bytes); }

void PtyDoor::ResizeSysop(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(sysopMaster_, TIOCSWINSZ, &size);
}

void RemoveDeadDoorSocket(const std::string& socketDir, const std::string& dir,
                          const std::string& config, uid_t uid) {
  // Spaces around the name are dropped and a relative one is joined to dir: " a.cfg " in "/d"
  // becomes "/d/a.cfg". The path must come out as the door's own did, since the socket's name is
  // derived from it.
  const size_t first = config.find_first_not_of(' ');
  if (first == std::string::npos) return;
  const std::string trimmed = config.substr(first, config.find_last_not_of(' ') - first + 1);
  // The absolute name the door gave its configuration, from its directory.
  std::string path = trimmed[0] == '/' ? trimmed : dir + "/" + trimmed;
  char resolved[PATH_MAX];
  // Links are resolved when the file exists; otherwise the joined path is used as it stands.
  if (realpath(path.c_str(), resolved)) path = resolved;
  const std::string socket = socketDir + "/" + ConsoleSocketName(path);
  struct stat st {};
  // lstat does not follow a link, so only a real socket owned by the door's user goes further.
  if (lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != uid) return;
  const int probe = ConnectTo(socket, true);
  if (probe >= 0) {
    close(probe);  // a door lives on this configuration
    return;
  }
  // Refused means the socket file is there but nobody listens. Any other error proves nothing
  // about the door, so the file stays.
  if (errno == ECONNREFUSED) unlink(socket.c_str());
}

bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds,
               const std::function<void(double)>& pump) {
  const double end = SteadySeconds() + timeoutSeconds;
  // The condition is asked before the clock, so it can succeed even with a timeout of 0, and once
  // more after the last slice. A timeout of 0.5 allows quiet slices of 0.2, 0.2 and about 0.1
  // seconds.
  while (!done()) {
    const double left = end - SteadySeconds();
    if (left <= 0) return false;
    pump(std::min(left, 0.2));
  }
  return true;
}

bool PtyDoor::WaitUntil(const std::function<bool()>& ready, double timeoutSeconds) {
  return PumpUntil(ready, timeoutSeconds, [this](double s) { Pump(s); });
}

// Text that arrived earlier counts too. To wait for something new, pass the size of received()
// taken before the action as `from`.
bool PtyDoor::WaitFor(std::string_view needle, double timeoutSeconds, size_t from) {
  return WaitUntil([&] { return received_.find(needle, from) != std::string::npos; },
                   timeoutSeconds);
}

bool PtyDoor::WaitForSysop(std::string_view needle, double timeoutSeconds) {
  return WaitUntil([&] { return sysopReceived_.find(needle) != std::string::npos; },
                   timeoutSeconds);
}

void PtyDoor::HangUp() {
  if (lineMaster_ >= 0) close(lineMaster_);
  // With -1, Pump leaves the line out of its poll and the destructor does not close the descriptor
  // twice.
  lineMaster_ = -1;
}

void PtyDoor::Kill(int signal) {
  // A reaped pid may belong to another process by now.
  if (!exited_) kill(pid_, signal);
}

int PtyDoor::WaitExitUnread(double timeoutSeconds) {
  if (!exited_) {
    // A pidfd turns readable when the process ends, which gives a wait with a time limit that
    // leaves the terminals unread.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(timeoutSeconds * 1000));
    close(fd);
    if (ready <= 0 || waitpid(pid_, &status_, 0) != pid_) return -1;
    exited_ = true;
  }
  // A death by signal is reported as 128 plus its number, as shells do: SIGKILL, 9, gives 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

int PtyDoor::WaitExit(double timeoutSeconds) {
  const double end = SteadySeconds() + timeoutSeconds;
  while (!exited_) {
    // Tried before the clock is checked, so a door that has already ended is reported even with a
    // timeout of 0.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (SteadySeconds() > end) return -1;
    Pump(0.05);  // keep the lines drained so the door never blocks on output
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}
