/*
 * Runs a command to its end without a terminal and returns its output, error output and exit
 * status. RunCommand forks the child with a pipe on each stream, reads both pipes together until
 * they close or the time runs out, then reaps the child. RunDoor fills in an Invocation for the
 * built door and hands it over.
 */
#include "tests/support/run_command.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/pty_door.h"
#include "tests/support/socket_place.h"

extern char** environ;

CommandRun RunCommand(const Invocation& invocation) {
  int out[2];
  int err[2];
  // The dup2 copies survive the exec while these originals close, so the program holds no spare
  // pipe ends.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> env = ChildEnvironment(
      invocation.env, invocation.unprivileged && geteuid() == 0 ? 65534 : geteuid(), "ZELKVON_");
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = invocation.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();  // no terminal of its own
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!invocation.dir.empty() && chdir(invocation.dir.c_str()) != 0) _exit(125);
    if (invocation.unprivileged && geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(123);
    }
    // A relative argv[0] counts from invocation.dir, as the chdir came first, and PATH is not
    // searched.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file and each run would last
  // until its timeout.
  close(out[1]);
  close(err[1]);

  CommandRun run;
  const double end = SteadySeconds() + invocation.timeoutSeconds;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const double left = end - SteadySeconds();
    if (left <= 0) break;
    // Adding 1 rounds up: with 0.4 ms left, poll waits 1 ms instead of spinning on 0.
    if (poll(fds, 2, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR) break;
    for (pollfd& p : fds) {
      // A pipe closed by the program may show POLLHUP alone; it must still be read to get the 0
      // that ends it.
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(p.fd, buf, sizeof buf);
      if (n > 0) {
        (p.fd == out[0] ? run.out : run.err).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(p.fd);
        // poll skips negative descriptors, so the other pipe is read on alone.
        p.fd = -1;
        --open;
      }
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  int status = 0;
  // A pipe still open here means that time ran out or poll failed. The child is killed, run.status
  // is left as constructed, and the output read so far is returned.
  if (open > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return run;
  }
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

CommandRun RunDoor(const std::vector<std::string>& args, const std::string& dir,
                   bool unprivileged) {
  Invocation invocation;
  invocation.argv.push_back(DoorBinary());
  invocation.argv.insert(invocation.argv.end(), args.begin(), args.end());
  invocation.dir = dir;
  invocation.unprivileged = unprivileged;
  return RunCommand(invocation);
}
