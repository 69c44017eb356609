// Runs the built door on a pseudo-terminal and measures what sysops care
// about: how long it takes to start, CPU and wake-ups while a caller sits
// at a prompt, how fast a typed character is echoed, how many bytes a hand
// sends, and the door's peak memory. The same idle figures of a door that
// spins while it waits are printed beside them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_door.h"

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Usage {
  double cpuSeconds = 0;
  long switches = 0;  // voluntary and involuntary context switches
};

Usage UsageOf(pid_t pid) {
  Usage u;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    std::string item;
    while (fields >> item) f.push_back(item);
    // Fields after the name: state is [0]; utime [11], stime [12].
    if (f.size() > 12) {
      u.cpuSeconds =
          (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      u.switches += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return u;
}

std::string Fixture(const std::string& dir) {
  const char* lines[] = {"COM1:",   "2400",     "8",        "1",     "19200",
                         "N",       "N",        "N",        "N",     "BENCH CALLER",
                         "NOWHERE", "000",      "000",      "",      "100",
                         "1",       "12-22-26", "3600",     "60",    "GR",
                         "24",      "N",        "",         "0",     "12-31-99",
                         "1",       "Z",        "0",        "0",     "0",
                         "1024",    "01-01-80", "",         "",      "SYSOP",
                         "BENCH",   "00:00",    "N",        "N",     "N",
                         "7",       "0",        "12-22-26", "00:00", "00:00",
                         "9999",    "0",        "0",        "0",     "",
                         "0",       "0"};
  std::ofstream drop(dir + "/DOOR.SYS", std::ios::binary);
  for (const char* l : lines) drop << l << "\r\n";
  std::ofstream cfg(dir + "/ZELKVON.CFG", std::ios::binary);
  cfg << dir << "/DOOR.SYS\r\nBench Board\r\nBench\r\nSysop\r\n";
  for (const char* screen : {"ZELKVON.ANS", "ZELKVON.ASC", "INST.ANS", "INST.ASC"}) {
    std::ifstream from(std::string(ZELKVON_SOURCE_DIR) + "/demo/door/" + screen, std::ios::binary);
    std::ofstream to(dir + "/" + screen, std::ios::binary);
    to << from.rdbuf();
  }
  return dir + "/ZELKVON.CFG";
}

// Seconds from starting the door to its question to the caller's terminal:
// the configuration, the drop file and both screens cleared, before any
// wait the game itself makes.
std::vector<double> StartUpTimes(const std::string& dir, const std::string& config, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = Now();
    PtyDoor door(PtyDoor::For(dir, config));
    if (door.WaitFor("\x1b[6n", 10)) times.push_back((Now() - start) * 1000);
    door.Kill(SIGKILL);
    door.WaitExit(5);
  }
  return times;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i =
      std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
  return v[i];
}

// The idle CPU and wake-ups of a door that spins, on its own pty.
Usage SpinningDoor(const std::string& spinBinary, double seconds) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  std::string slave = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    std::string secs = std::to_string(seconds + 2);
    execl(spinBinary.c_str(), spinBinary.c_str(), slave.c_str(), secs.c_str(), nullptr);
    _exit(127);
  }
  poll(nullptr, 0, 500);
  const Usage a = UsageOf(pid);
  poll(nullptr, 0, static_cast<int>(seconds * 1000));
  const Usage b = UsageOf(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return {b.cpuSeconds - a.cpuSeconds, b.switches - a.switches};
}

}  // namespace

int main(int argc, char** argv) {
  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 40;
  const int echoes = argc > 2 ? std::atoi(argv[2]) : 500;
  const std::string spinBinary = argc > 3 ? argv[3] : "";
  char templ[] = "/tmp/zelkvon-bench-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string config = Fixture(dir);

  const std::vector<double> startUp = StartUpTimes(dir, config, 20);

  PtyDoor door(PtyDoor::For(dir, config));
  // The first menu: the door waits for the caller's key.
  if (!door.WaitFor("uit Game", 30) && !door.WaitFor("Q to quit", 1)) {
    std::fprintf(stderr, "the door never reached its prompt\n");
    return 1;
  }
  poll(nullptr, 0, 300);

  const Usage before = UsageOf(door.pid());
  const double t0 = Now();
  door.WaitFor("\x01never\x01", idleSeconds);  // idle, reading whatever arrives
  const double idleTime = Now() - t0;
  const Usage after = UsageOf(door.pid());
  const double idleCpu = (after.cpuSeconds - before.cpuSeconds) / idleTime * 100;
  const double wakeups = static_cast<double>(after.switches - before.switches) / idleTime;

  // Echo: an unknown menu key is echoed, then the menu is drawn again.
  std::vector<double> latency;
  for (int i = 0; i < echoes; ++i) {
    const size_t mark = door.received().size();
    const double sent = Now();
    door.Send("x");
    if (!door.WaitFor("x", 2, mark)) break;
    latency.push_back((Now() - sent) * 1000);
    door.WaitFor("\x01never\x01", 0.01);
  }

  // Bytes to the caller per hand: bet 10, the cards, the outcome, the panel.
  std::vector<double> handBytes;
  for (int hand = 0; hand < 5; ++hand) {
    door.WaitFor("\x01never\x01", 0.3);
    const size_t mark = door.received().size();
    door.Send("B");
    if (!door.WaitFor("Amount of Wager:", 10, mark)) break;
    door.Send("10");
    if (!door.WaitFor("uit Game: ", 10, mark)) break;
    handBytes.push_back(static_cast<double>(door.received().size() - mark));
  }

  door.HangUp();
  door.WaitExit(10);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);

  std::printf("start-up:           p50 %.1f ms, p90 %.1f ms (%zu starts, to the first question)\n",
              Percentile(startUp, 50), Percentile(startUp, 90), startUp.size());
  std::printf("idle at a prompt:   %.3f%% of one core, %.2f wake-ups a second (%ld in %.0f s)\n",
              idleCpu, wakeups, after.switches - before.switches, idleTime);
  std::printf("echo of a key:      p50 %.3f ms, p99 %.3f ms (%zu keys)\n", Percentile(latency, 50),
              Percentile(latency, 99), latency.size());
  std::printf("bytes per hand:     %.0f sent to the caller (%zu hands)\n",
              Percentile(handBytes, 50), handBytes.size());
  std::printf("peak memory:        %.2f MB\n", static_cast<double>(children.ru_maxrss) / 1024.0);
  if (!spinBinary.empty()) {
    const double spinSeconds = std::min(idleSeconds, 10.0);
    const Usage spin = SpinningDoor(spinBinary, spinSeconds);
    std::printf("a door that spins:  %.1f%% of one core, %.1f wake-ups a second (%.0f s)\n",
                spin.cpuSeconds / spinSeconds * 100,
                static_cast<double>(spin.switches) / spinSeconds, spinSeconds);
  }
  std::string cleanup = "rm -rf '" + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
