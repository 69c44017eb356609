// The door game server under load: how long from a board's connection to
// the first byte of the game with 0, 100 and 1,000 calls running, what the
// server itself costs while 1,000 calls sit idle, and the memory each call
// adds. Each figure is median (min - max) of three runs. The baseline, from
// the same run: the door started by the bench itself on a socket, with its
// files written beforehand, so the figure beside it is the server's share.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "tests/support/pty_door.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/server_run.h"

namespace {

using namespace std::string_literals;

constexpr int kSamples = 100;
constexpr double kIdleSeconds = 30;
constexpr const char* kSecret = "bench-secret";

// Until the first byte after the byte that answers the handshake.
bool FirstByte(int fd, bool skipAnswer) {
  char buffer[256];
  size_t got = 0;
  const size_t want = skipAnswer ? 2 : 1;
  while (got < want) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return false;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Seconds from the connect to the game's first byte, for `count` calls one
// after another; each call hangs up at once (a lost carrier to the door).
std::vector<double> ThroughServer(int port, int count) {
  std::vector<double> seconds;
  const std::string handshake = "\0"s + kSecret + "\0BENCH\0ansi-bbs/57600\0"s;
  for (int i = 0; i < count; ++i) {
    const double start = Now();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        send(fd, handshake.data(), handshake.size(), MSG_NOSIGNAL) > 0 && FirstByte(fd, true)) {
      seconds.push_back(Now() - start);
    }
    close(fd);
  }
  return seconds;
}

// The baseline: the bench forks and starts the door on a socket pair, the
// node's files already written.
std::vector<double> Direct(const ScratchDir& dir, int count) {
  mkdir(dir.Path("direct").c_str(), 0700);
  std::vector<double> seconds;
  for (int i = 0; i < count; ++i) {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    dir.WriteFile("direct/DOOR32.SYS",
                  "2\r\n" + std::to_string(pair[1]) +
                      "\r\n57600\r\nbench\r\n0\r\nBENCH@ABC\r\nBENCH@ABC\r\n10\r\n"
                      "30\r\n1\r\n1\r\n");
    dir.WriteFile("direct/NODE.CFG", dir.Path("direct/DOOR32.SYS") + "\r\nABC\r\nA\r\nB\r\n");
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      fcntl(pair[1], F_SETFD, 0);
      if (chdir(dir.Path("door").c_str()) != 0) _exit(127);
      setenv("ZELKVON_TELNET", "0", 1);
      const std::string config = dir.Path("direct/NODE.CFG");
      execl(DoorBinary().c_str(), "zelkvon", config.c_str(), nullptr);
      _exit(127);
    }
    close(pair[1]);
    if (FirstByte(pair[0], false)) seconds.push_back(Now() - start);
    close(pair[0]);
    // Only its start counts: it is not left to notice the hang-up.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return seconds;
}

struct Run {
  double p50[3] = {}, p99[3] = {};  // 0, 100, 1000 calls running
  double baseP50 = 0, baseP99 = 0;
  double serverRssKb = 0, serverPssKb = 0;
  double serverCpuPercent = 0, serverWakeups = 0;
  double pssPerCallKb = 0;
};

std::vector<pid_t> DoorPids(const std::string& log) {
  std::vector<pid_t> pids;
  for (const std::string& line : LogLines(log, " accept ")) {
    pids.push_back(std::atoi(line.substr(line.rfind(' ') + 1).c_str()));
  }
  return pids;
}

double PssKb(const std::vector<pid_t>& pids) {
  double total = 0;
  for (const pid_t pid : pids) total += ProcNumber(pid, "smaps_rollup", "\nPss:");
  return total;
}

bool Fail(const std::string& why) {
  std::printf("PROBLEM: %s\n", why.c_str());
  return false;
}

bool OneRun(Run& run) {
  ScratchDir dir;
  LayOutDoor(dir);
  dir.WriteFile("server.ini", "[server]\ndoor = " + dir.Path("door") +
                                  "\nnodes = 1-1200\nrlogin = 127.0.0.1:0\nper_address = 2000\n"
                                  "[board ABC]\nsecret = " +
                                  kSecret + "\nfrom = 127.0.0.1\n");
  chmod(dir.Path("server.ini").c_str(), 0600);
  ServerRun server(dir.Path("server.ini"));
  const int port = server.Port("rlogin");
  if (port <= 0) return Fail("no server: " + server.Log());

  const std::vector<double> base = Direct(dir, kSamples);
  run.baseP50 = Percentile(base, 50);
  run.baseP99 = Percentile(base, 99);
  CallerSwarm swarm;
  // The idle calls come in batches: a flood beyond the server's limit of
  // handshakes at once would be told the nodes are busy.
  std::vector<std::vector<ScriptedCall>> idle;
  const int running[] = {0, 100, 1000};
  double pssAt100 = 0;
  int made = 0;
  for (int step = 0; step < 3; ++step) {
    while (made < running[step]) {
      std::vector<ScriptedCall> batch;
      for (int i = 0; i < 100 && made < running[step]; ++i, ++made) {
        ScriptedCall call;
        call.port = port;
        call.secret = kSecret;
        call.name = "IDLE" + std::to_string(made);
        call.hold = true;
        batch.push_back(call);
      }
      swarm.Start(batch);
      if (!swarm.RunUntil(batch, CallerSwarm::AllAnswered, 60)) {
        int waiting = 0;
        for (const ScriptedCall& call : batch) waiting += call.step == ScriptedCall::Step::kAck;
        return Fail(
            std::to_string(waiting) + " handshakes of " + std::to_string(batch.size()) +
            " unanswered; the server said: " +
            server.Log().substr(server.Log().size() > 1500 ? server.Log().size() - 1500 : 0));
      }
      idle.push_back(std::move(batch));
    }
    for (auto& batch : idle) {
      if (!swarm.RunUntil(batch, CallerSwarm::AllHeldOrOver, 120))
        return Fail("a call not at the menu");
      for (const ScriptedCall& call : batch) {
        if (call.step != ScriptedCall::Step::kHeld) return Fail("a call refused: " + call.refusal);
      }
    }
    std::printf("  %d calls running\n", running[step]);
    server.WaitForLog(" accept ", running[step] + step * kSamples, 30);
    const std::vector<double> s = ThroughServer(port, kSamples);
    if (s.size() != static_cast<size_t>(kSamples)) return Fail("a sample without its first byte");
    run.p50[step] = Percentile(s, 50);
    run.p99[step] = Percentile(s, 99);
    // The samples' doors end at their hang-up; wait for them to go.
    server.WaitForLog(" end ", (step + 1) * kSamples, 60);
    if (step == 1) {
      std::vector<pid_t> all;
      for (const pid_t pid : DoorPids(server.Log())) {
        if (kill(pid, 0) == 0) all.push_back(pid);  // the samples' doors are gone
      }
      all.push_back(server.pid());
      pssAt100 = PssKb(all);
    }
  }
  std::vector<pid_t> doors;
  const std::vector<pid_t> logged = DoorPids(server.Log());
  for (const pid_t pid : logged) {
    if (kill(pid, 0) == 0) doors.push_back(pid);
  }
  std::vector<pid_t> all = doors;
  all.push_back(server.pid());
  run.pssPerCallKb = (PssKb(all) - pssAt100) / 900.0;
  run.serverRssKb = ProcNumber(server.pid(), "status", "\nVmRSS:");
  run.serverPssKb = ProcNumber(server.pid(), "smaps_rollup", "\nPss:");
  const Usage a = UsageOf(server.pid());
  Pause(kIdleSeconds);
  const Usage b = UsageOf(server.pid());
  run.serverCpuPercent = (b.cpuNs - a.cpuNs) / 1e9 / kIdleSeconds * 100;
  run.serverWakeups = b.wakeups - a.wakeups;
  std::printf("  run: %zu idle doors alive, %zu calls logged\n", doors.size(), logged.size());
  server.Signal(SIGTERM);
  for (auto& batch : idle) swarm.RunUntil(batch, CallerSwarm::AllOver, 60);
  return server.WaitExit(30) == 0;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  std::vector<Run> runs(3);
  for (Run& run : runs) {
    if (!OneRun(run)) {
      std::printf("PROBLEM: a run did not finish\n");
      return 1;
    }
  }
  auto each = [&](auto field) {
    std::vector<double> v;
    for (const Run& run : runs) v.push_back(field(run));
    return Of(v);
  };
  const char* labels[] = {"0", "100", "1000"};
  for (int step = 0; step < 3; ++step) {
    std::printf("accept to the first byte with %s calls running: p50 %s ms, p99 %s ms\n",
                labels[step],
                Show(each([&](const Run& r) { return r.p50[step] * 1e3; }), "%.2f").c_str(),
                Show(each([&](const Run& r) { return r.p99[step] * 1e3; }), "%.2f").c_str());
  }
  std::printf("baseline, the door started by the bench on a socket: p50 %s ms, p99 %s ms\n",
              Show(each([](const Run& r) { return r.baseP50 * 1e3; }), "%.2f").c_str(),
              Show(each([](const Run& r) { return r.baseP99 * 1e3; }), "%.2f").c_str());
  std::printf("the server with 1000 calls idle: VmRSS %s kB, PSS %s kB\n",
              Show(each([](const Run& r) { return r.serverRssKb; }), "%.0f").c_str(),
              Show(each([](const Run& r) { return r.serverPssKb; }), "%.0f").c_str());
  std::printf("the server's CPU over %.0f s with 1000 calls idle: %s%% of one core, %s wake-ups\n",
              kIdleSeconds,
              Show(each([](const Run& r) { return r.serverCpuPercent; }), "%.4f").c_str(),
              Show(each([](const Run& r) { return r.serverWakeups; }), "%.0f").c_str());
  std::printf("PSS each call adds (100 to 1000 idle calls, server and doors): %s kB\n",
              Show(each([](const Run& r) { return r.pssPerCallKb; }), "%.0f").c_str());
  return 0;
}
