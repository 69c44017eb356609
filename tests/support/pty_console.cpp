/*
 * Forks the console program onto a pseudo-terminal and plays the person at it through the master
 * end. All output comes in through Pump, which takes at most one chunk a call and gives it to both
 * the raw log and the screen model. Until and WaitExit call it in a loop, so the model moves on
 * only while a test waits or resizes. Once exited_ is set the process has been reaped, and its
 * number must not be signalled again.
 */
#include "tests/support/pty_console.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/pty_door.h"
#include "tests/support/socket_place.h"

PtyConsole::PtyConsole(const std::string& dir, const std::vector<std::string>& arguments, int rows,
                       int cols, uid_t runAs, std::vector<std::string> env)
    : screen(rows, cols) {
  AddSocketPlaceEnv(env, runAs != 0 && geteuid() == 0 ? runAs : geteuid());
  std::string slave;
  master_ = OpenPtyMaster(slave, rows, cols);
  std::vector<std::string> args = {DoorBinary(), "--console"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of args, which must stay unchanged until the exec.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    TakeTerminal(slave);
    if (chdir(dir.c_str()) != 0) _exit(125);
    for (const std::string& entry : env) {
      const size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    if (runAs != 0 && geteuid() == 0) {
      // The user goes last: after setuid the child has lost the right to change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(runAs) != 0 || setuid(runAs) != 0) _exit(123);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
}

PtyConsole::~PtyConsole() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyConsole::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A failed write drops the rest without telling the test.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyConsole::Resize(int rows, int cols) {
  Pump(0);  // what was drawn at the old size belongs to the old model
  screen.Resize(rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyConsole::Pump(double timeoutSeconds) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return;
  char buf[8192];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return;
  output_.append(buf, static_cast<size_t>(n));
  screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
}

bool PtyConsole::Until(const std::function<bool()>& shown, double timeoutSeconds) {
  return PumpUntil(shown, timeoutSeconds, [this](double s) { Pump(s); });
}

int PtyConsole::WaitExit(double timeoutSeconds) {
  const double end = SteadySeconds() + timeoutSeconds;
  while (!exited_) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (SteadySeconds() > end) return -1;
    Pump(0.05);
  }
  // Text written just before the exit may still wait in the terminal.
  Pump(0);
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}
