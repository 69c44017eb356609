/*
 * Starts the built door as a server child process and plays scripted callers against it. The
 * constructor forks the server with its standard error on a pipe; a reader thread moves that pipe
 * into log_, and the waiting methods look there under mutex_. Callers need no threads: Start
 * connects them and sends the handshakes, then RunUntil polls the sockets, gathers the bytes in
 * received and lets Step advance each call as a state machine. WaitExit and the destructor share
 * status_, which stays negative until the child is reaped, so no signal goes to a reaped pid.
 */
#include "tests/support/server_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/pty_door.h"
#include "tests/support/socket_place.h"

extern char** environ;

ServerRun::ServerRun(const std::string& settings, const std::vector<std::string>& env) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  // The tests' own socket places: its doors publish their consoles where the
  // tests' consoles look, never in the machine's shared places.
  std::vector<std::string> entries = ChildEnvironment(env, geteuid());
  pid_ = fork();
  if (pid_ == 0) {
    // dup2 leaves close-on-exec off on the copy, so the server keeps its standard error while both
    // original pipe ends close at the exec.
    dup2(pipeFds[1], STDERR_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = DoorBinary();
    std::string option = "--serve";
    std::string path = settings;
    char* argv[] = {program.data(), option.data(), path.data(), nullptr};
    execve(program.c_str(), argv, envp.data());
    // Reached only when execve failed; 127 is what a shell reports then. _exit skips the exit
    // handlers and static destructors copied from the tests.
    _exit(127);
  }
  // While the parent held a write end, the reader could not see the pipe's end.
  close(pipeFds[1]);
  err_ = pipeFds[0];
  if (pipe2(stop_, O_CLOEXEC) != 0) return;
  reader_ = std::thread([this] { Drain(); });
}

ServerRun::~ServerRun() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Its doors may hold the pipe still (a killed server's orphans), so the
  // reader is told to stop rather than waited on for the pipe's end.
  if (reader_.joinable()) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(stop_[1], &byte, 1);
    reader_.join();
  }
  // Closed only after the join, because Drain polls and reads these descriptors.
  for (const int fd : {err_, stop_[0], stop_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void ServerRun::Drain() {
  const int fd = err_;
  char buffer[4096];
  for (;;) {
    pollfd ready[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop byte wins over waiting log text, so whatever is still in the pipe at that moment is
    // dropped.
    if (ready[1].revents) return;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // The lock is taken after the read, so Log and WaitForLog are not held up while the pipe is
    // silent.
    std::lock_guard<std::mutex> lock(mutex_);
    if (n <= 0) {
      closed_ = true;
      grew_.notify_all();
      return;
    }
    log_.append(buffer, static_cast<size_t>(n));
    grew_.notify_all();
  }
}

std::string ServerRun::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

bool ServerRun::WaitForLog(const std::string& text, int count, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count covers the whole log, so text that came before the call satisfies it at once. The
  // second Count tells success from a wait that ended because the pipe closed.
  return grew_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    return closed_ || Count(log_, text) >= count;
  }) && Count(log_, text) >= count;
}

int ServerRun::Port(const std::string& kind) {
  const std::string lead = "listening for " + kind + " on ";
  if (!WaitForLog("start: ", 1, 30)) return 0;
  const std::string log = Log();
  const size_t at = log.find(lead);
  if (at == std::string::npos) return 0;
  const size_t end = log.find('\n', at);
  const std::string where = log.substr(at + lead.size(), end - at - lead.size());
  return std::atoi(where.substr(where.rfind(':') + 1).c_str());
}

void ServerRun::Signal(int sig) {
  if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

int ServerRun::WaitExit(double seconds) {
  if (status_ >= 0) return status_;
  // A pidfd turns readable when the process exits, which wakes the poll early. Were it -1, poll
  // would ignore the entry and sleep out the time, and the loop would still try waitpid once more.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  pollfd ready{pidfd, POLLIN, 0};
  const double end = SteadySeconds() + seconds;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // An exit status of 3 is kept as 3, an end by SIGKILL (9) becomes 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    const double left = end - SteadySeconds();
    if (left <= 0) break;
    // The added millisecond rounds up; with 0.4 ms left a timeout of 0 would make the loop spin.
    poll(&ready, 1, static_cast<int>(left * 1000) + 1);
  }
  if (pidfd >= 0) close(pidfd);
  return status_;
}

std::string LayOutDoor(const ScratchDir& dir) {
  mkdir(dir.Path("door").c_str(), 0755);
  for (const std::string name : {"ZELKVON.ANS", "ZELKVON.ASC", "INST.ANS", "INST.ASC"}) {
    std::ifstream in(std::string(ZELKVON_SOURCE_DIR) + "/demo/door/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    dir.WriteFile("door/" + name, text.str());
  }
  return dir.Path("door");
}

std::vector<std::string> LogLines(const std::string& log, const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    // A last line without its newline still counts; at then passes the size and ends the loop.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    if (line.find(text) != std::string::npos) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

int Count(const std::string& bytes, const std::string& text) {
  int n = 0;
  // The search resumes one byte on, so overlapping matches count: "aa" occurs twice in "aaa".
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

int ListeningSocket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, which asks the kernel for a free one; getsockname reads it back
  // below. The caller owns the descriptor, which stays open across an exec.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(fd, SOMAXCONN);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

namespace {

std::string ProxyLine(const std::string& version, const std::string& source, int destinationPort) {
  using namespace std::string_literals;
  if (version == "v1") {
    return "PROXY TCP4 " + source + " 127.0.0.1 40000 " + std::to_string(destinationPort) + "\r\n";
  }
  // The s suffix keeps the NUL bytes, at which a plain literal would be cut short. The final 00 0c
  // is the length of the rest, 12 bytes: two addresses of 4 and two ports of 2.
  std::string header = "\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0c"s;
  in_addr from{};
  in_addr to{};
  inet_pton(AF_INET, source.c_str(), &from);
  inet_pton(AF_INET, "127.0.0.1", &to);
  header.append(reinterpret_cast<const char*>(&from), 4);
  header.append(reinterpret_cast<const char*>(&to), 4);
  // Source port 40000, the same as in the text form.
  header += "\x9c\x40"s;
  // Network order, high byte first: port 4513 (0x11A1) goes out as 11 A1.
  header += static_cast<char>(destinationPort >> 8);
  header += static_cast<char>(destinationPort & 0xff);
  return header;
}

// Repeats after partial sends. MSG_NOSIGNAL turns a closed line into an error instead of a SIGPIPE
// that would end the tests; the loss itself shows up at RunUntil's recv.
void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

CallerSwarm::~CallerSwarm() = default;

void CallerSwarm::Start(std::vector<ScriptedCall>& calls) {
  for (ScriptedCall& call : calls) {
    // Calls already begun are passed over, so Start may be given the same vector again with new
    // calls added.
    if (call.step != ScriptedCall::Step::kIdle) continue;
    call.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With a PROXY header the source travels in the header, and the connection itself is not bound
    // to it.
    if (!call.source.empty() && call.proxy.empty()) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, call.source.c_str(), &from.sin_addr);
      bind(call.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(call.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(call.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      call.lostCarrier = true;
      call.step = ScriptedCall::Step::kDone;
      continue;
    }
    using namespace std::string_literals;
    // RLogin's opening: an empty first byte, then three fields each ended by NUL, the secret
    // standing where the client's user name goes.
    const std::string handshake = "\0"s + call.secret + "\0"s + call.name + "\0ansi-bbs/57600\0"s;
    SendAll(call.fd,
            (call.proxy.empty() ? "" : ProxyLine(call.proxy, call.source, call.port)) + handshake);
    call.step = ScriptedCall::Step::kAck;
  }
}

void CallerSwarm::Release(std::vector<ScriptedCall>& calls) {
  for (ScriptedCall& call : calls) call.hold = false;
}

namespace {

bool Every(const std::vector<ScriptedCall>& calls, bool (*ok)(ScriptedCall::Step)) {
  // True for an empty vector, so RunUntil with no calls succeeds at once.
  return std::all_of(calls.begin(), calls.end(), [&](const ScriptedCall& c) { return ok(c.step); });
}

}  // namespace

bool CallerSwarm::AllHeldOrOver(const std::vector<ScriptedCall>& calls) {
  // A call without hold passes through kHeld within one Step, so here it counts only once it is
  // done.
  return Every(calls, [](ScriptedCall::Step s) {
    return s == ScriptedCall::Step::kHeld || s == ScriptedCall::Step::kDone;
  });
}

bool CallerSwarm::AllAnswered(const std::vector<ScriptedCall>& calls) {
  return Every(calls, [](ScriptedCall::Step s) {
    return s != ScriptedCall::Step::kIdle && s != ScriptedCall::Step::kAck;
  });
}

bool CallerSwarm::AllOver(const std::vector<ScriptedCall>& calls) {
  return Every(calls, [](ScriptedCall::Step s) { return s == ScriptedCall::Step::kDone; });
}

// One call's next move on what it has received so far.
void CallerSwarm::Step(ScriptedCall& call) {
  using S = ScriptedCall::Step;
  // The whole transcript is kept, so counts only grow. A stage whose text is incomplete returns
  // and is tried again later; the fallthroughs let one chunk carry a call through several stages.
  const std::string& got = call.received;
  // Queries can come at any stage, so they are answered before the switch, one reply for each not
  // yet answered.
  while (call.answered < Count(got, "\x1b[6n")) {
    SendAll(call.fd, "\x1b[1;1R");
    ++call.answered;
  }
  switch (call.step) {
    case S::kAck:
      if (got.empty()) return;
      if (got[0] != '\0') {
        const size_t end = got.find('\r');
        // "\1Busy\r\n" has its CR at 5, so the 4 characters from 1 are kept: "Busy".
        call.refusal = got.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        call.step = S::kEnd;
        return;
      }
      call.step = S::kMenu;
      [[fallthrough]];
    case S::kMenu:
      if (Count(got, "uit Game: ") < 1) return;
      call.step = S::kHeld;
      [[fallthrough]];
    case S::kHeld:
      if (call.hold) return;
      SendAll(call.fd, "b");
      call.step = S::kWager;
      [[fallthrough]];
    case S::kWager:
      if (Count(got, "Amount of Wager:") < 1) return;
      SendAll(call.fd, "10");
      call.step = S::kOutcome;
      [[fallthrough]];
    case S::kOutcome:
      if (Count(got, " U Won "))
        call.result = 10;
      else if (Count(got, " U Lost"))
        call.result = -10;
      else if (!Count(got, " U Tied"))
        return;
      call.step = S::kMenuAgain;
      [[fallthrough]];
    case S::kMenuAgain:
      // The first menu is still in the transcript, so only a second prompt shows that the hand is
      // over.
      if (Count(got, "uit Game: ") < 2) return;
      SendAll(call.fd, "q");
      call.step = S::kOffer;
      [[fallthrough]];
    case S::kOffer:
      if (Count(got, "[Y/n] >") < 1) return;
      SendAll(call.fd, "n");
      call.step = S::kEnd;
      return;
    default: return;
  }
}

bool CallerSwarm::RunUntil(std::vector<ScriptedCall>& calls,
                           bool (*done)(const std::vector<ScriptedCall>&), double seconds) {
  const double end = SteadySeconds() + seconds;
  std::vector<pollfd> fds;
  std::vector<ScriptedCall*> open;
  while (!done(calls)) {
    for (ScriptedCall& call : calls) Step(call);
    // Step may just have met the condition, for instance by reaching kHeld, after which a poll
    // could wait in vain for more bytes.
    if (done(calls)) return true;
    fds.clear();
    open.clear();
    for (ScriptedCall& call : calls) {
      if (call.step == ScriptedCall::Step::kDone || call.fd < 0) continue;
      fds.push_back({call.fd, POLLIN, 0});
      // Filled in step with fds, so that index i names the same call in both.
      open.push_back(&call);
    }
    const double left = end - SteadySeconds();
    if (left <= 0 || fds.empty()) return done(calls);
    if (poll(fds.data(), fds.size(), static_cast<int>(left * 1000) + 1) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      ScriptedCall& call = *open[i];
      char buffer[8192];
      const ssize_t n = recv(call.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        call.received.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // Nothing to read after all, so the call goes on; an orderly close or another error ends it.
      if (n < 0 && errno == EAGAIN) continue;
      // The door has gone: the call's end, or a line lost before it.
      call.lostCarrier = call.step != ScriptedCall::Step::kEnd;
      call.step = ScriptedCall::Step::kDone;
      close(call.fd);
      call.fd = -1;
    }
  }
  return true;
}
