// Runs the built door on pseudo-terminals and measures what sysops care
// about, each figure as min / median / max of three runs beside a baseline
// from the same run: a door that spins while it waits, and a bare blocking
// echo (one read and one write per byte). CPU comes from the scheduler's
// own nanosecond count (/proc/PID/schedstat), wake-ups from voluntary
// context switches.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/syscall_count.h"
#include "term/terminal_model.h"
#include "tests/support/pty_door.h"

namespace {

constexpr std::string_view kMenu = "uit Game: ";
constexpr double kBitsPerByte = 10;  // 8 data bits, a start and a stop bit
constexpr double kSlowLine = 2400;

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

// A baseline program on its own pseudo-terminal, given the slave's path.
class PtyProgram {
 public:
  PtyProgram(const std::string& binary, const std::vector<std::string>& args) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    const std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<std::string> all = {binary, slave};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    Pause(0.3);  // the program has opened its line
  }
  ~PtyProgram() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  pid_t pid() const { return pid_; }
  void Send(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) return;
  }
  bool WaitFor(std::string_view needle, double timeout) {
    const double end = Now() + timeout;
    while (got_.find(needle, mark_) == std::string::npos) {
      pollfd p{master_, POLLIN, 0};
      if (Now() > end) return false;
      if (poll(&p, 1, 200) > 0) {
        char buf[256];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) got_.append(buf, static_cast<size_t>(n));
      }
    }
    mark_ = got_.size();
    return true;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string got_;
  size_t mark_ = 0;
};

// The caller's side of one echo: a key out, its echo back, in milliseconds.
using EchoOnce = std::function<bool(std::string_view key, std::string_view echo)>;

// Digits and backspaces in turn: each is echoed and nothing else is sent.
std::vector<double> Echoes(int keys, const EchoOnce& once) {
  std::vector<double> ms;
  for (int i = 0; i < keys; ++i) {
    const bool digit = i % 2 == 0;
    const double sent = Now();
    if (!once(digit ? "1" : "\b", digit ? "1" : "\b")) break;
    ms.push_back((Now() - sent) * 1000);
  }
  return ms;
}

EchoOnce DoorEcho(PtyDoor& door) {
  return [&door](std::string_view key, std::string_view echo) {
    const size_t mark = door.received().size();
    door.Send(key);
    return door.WaitFor(echo, 2, mark);
  };
}

EchoOnce ProgramEcho(PtyProgram& program) {
  return [&program](std::string_view key, std::string_view echo) {
    program.Send(key);
    return program.WaitFor(echo, 2);
  };
}

std::unique_ptr<PtyDoor> StartDoor(const std::string& dir, const std::string& config,
                                   const std::string& output = "exact") {
  PtyDoor::Options o = PtyDoor::For(dir, config);
  o.env.push_back("ZELKVON_OUTPUT=" + output);
  return std::make_unique<PtyDoor>(o);
}

// Reads every door's line until each has shown `needle` after its mark.
bool AllShow(std::vector<std::unique_ptr<PtyDoor>>& doors, std::string_view needle,
             double timeout) {
  const double end = Now() + timeout;
  for (;;) {
    bool all = true;
    std::vector<pollfd> fds;
    for (auto& d : doors) {
      if (d->received().find(needle) == std::string::npos) all = false;
      fds.push_back({d->LineFd(), POLLIN, 0});
    }
    if (all) return true;
    if (Now() > end) return false;
    poll(fds.data(), fds.size(), 100);
    for (auto& d : doors) d->Drain();
  }
}

// The door at the wager prompt: B taken, "Amount of Wager:" shown.
bool ToWager(PtyDoor& door) {
  if (!door.WaitFor(kMenu, 30)) return false;
  const size_t mark = door.received().size();
  door.Send("B");
  return door.WaitFor("Amount of Wager:", 10, mark);
}

struct Bytes {
  double opening = 0;
  double hand = 0;
  double redraw = 0;
};

// The caller's screen, painted from what the door sent: in diff output the
// unchanged menu is never sent again, so the screen, not the bytes, tells
// where the door is.
class CallerView {
 public:
  explicit CallerView(PtyDoor& door) : door_(door) {}
  // True once `ready` holds for the screen, read as the bytes arrive.
  bool Until(const std::function<bool(const Screen&)>& ready, double timeout) {
    const double end = Now() + timeout;
    for (;;) {
      const std::string& got = door_.received();
      model_.Write(std::string_view(got).substr(painted_));
      painted_ = got.size();
      if (ready(model_.View())) return true;
      if (Now() > end) return false;
      door_.WaitFor("\x01never\x01", 0.02, painted_);
    }
  }

 private:
  PtyDoor& door_;
  TerminalModel model_;
  size_t painted_ = 0;
};

// The menu waits for its key: its line drawn, the cursor after it, no
// wager prompt.
bool AtMenu(const Screen& s) {
  return s.RowText(22).find("uit Game:") != std::string::npos && s.Row() == 22 && s.Col() == 65 &&
         s.RowText(20).find("Wager") == std::string::npos;
}

bool AtWager(const Screen& s) {
  return s.RowText(20).find("Amount of Wager:") != std::string::npos;
}

Bytes BytesOf(const std::string& dir, const std::string& config, const std::string& output) {
  Bytes b;
  auto door = StartDoor(dir, config, output);
  CallerView view(*door);
  if (!view.Until(AtMenu, 30)) return b;
  b.opening = static_cast<double>(door->received().size());
  std::vector<double> hands;
  for (int hand = 0; hand < 5; ++hand) {
    const size_t mark = door->received().size();
    door->Send("B");
    if (!view.Until(AtWager, 10)) break;
    door->Send("10");
    if (!view.Until(AtMenu, 10)) break;
    hands.push_back(static_cast<double>(door->received().size() - mark));
  }
  b.hand = Of(hands).median;
  const size_t mark = door->received().size();
  door->Send("R");
  // The rebuild asks the terminal about ANSI after clearing the screen.
  if (door->WaitFor("\x1b[6n", 10, mark) && view.Until(AtMenu, 10)) {
    b.redraw = static_cast<double>(door->received().size() - mark);
  }
  door->HangUp();
  door->WaitExit(10);
  return b;
}

double SlowLineSeconds(double bytes) { return bytes * kBitsPerByte / kSlowLine; }

struct Flooded {
  double cpuUsPerKey = 0;
  double outPerIn = 0;
};

// A caller floods the menu with `keys` Enters, written as fast as the line
// takes them while everything the door sends is read; then a bet, whose
// prompt shows once every key before it was answered.
Flooded FloodOf(const std::string& dir, const std::string& config, int keys) {
  Flooded f;
  auto door = StartDoor(dir, config);
  CallerView view(*door);
  if (!view.Until(AtMenu, 30)) return f;
  const size_t mark = door->received().size();
  const Usage before = UsageOf(door->pid());
  const std::string flood(static_cast<size_t>(keys), '\r');
  const int fd = door->LineFd();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (size_t sent = 0; sent < flood.size();) {
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 10000) <= 0) return f;
    if (p.revents & POLLIN) door->Drain();
    if (!(p.revents & POLLOUT)) continue;
    const ssize_t n = write(fd, flood.data() + sent, flood.size() - sent);
    if (n > 0) sent += static_cast<size_t>(n);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  door->Send("B");
  if (!view.Until(AtWager, 60)) return f;
  const Usage after = UsageOf(door->pid());
  f.cpuUsPerKey = (after.cpuNs - before.cpuNs) / 1e3 / keys;
  f.outPerIn = static_cast<double>(door->received().size() - mark) / (keys + 1);
  door->HangUp();
  door->WaitExit(10);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 119;
  const int keys = argc > 2 ? std::atoi(argv[2]) : 1000;
  const std::string spinBinary = argc > 3 ? argv[3] : "";
  const std::string echoBinary = argc > 4 ? argv[4] : "";
  constexpr int kRuns = 3;
  // BENCH_ONLY=echo,bytes runs only those parts (startup, echo, syscalls,
  // bytes, flood, memory, idle, spin).
  const char* only = std::getenv("BENCH_ONLY");
  const auto Wanted = [only](const char* part) { return !only || std::strstr(only, part); };
  char templ[] = "/tmp/zelkvon-bench-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string config = Fixture(dir);

  if (Wanted("startup")) {
    // Start-up: to the ANSI query, and to the first prompt a caller can answer.
    std::vector<double> toQuery, toPrompt;
    for (int run = 0; run < kRuns; ++run) {
      std::vector<double> starts;
      for (int i = 0; i < 10; ++i) {
        const double start = Now();
        PtyDoor door(PtyDoor::For(dir, config));
        if (door.WaitFor("\x1b[6n", 10)) starts.push_back((Now() - start) * 1000);
        if (i == 0 && door.WaitFor(kMenu, 30)) toPrompt.push_back(Now() - start);
        door.Kill(SIGKILL);
        door.WaitExit(5);
      }
      toQuery.push_back(Percentile(starts, 50));
    }
    std::printf("start-up to the ANSI query:   %s ms (median of 10 starts per run)\n",
                Show(Of(toQuery), "%.1f").c_str());
    std::printf(
        "start-up to the first prompt: %s s (7 s of it the game's own waits: 2 s for the\n"
        "                              query's answer, 5 s of splash)\n",
        Show(Of(toPrompt), "%.2f").c_str());
  }
  if (Wanted("echo")) {
    // Echo at the wager prompt, beside a bare blocking echo, run after run.
    std::vector<double> doorP50, doorP99, bareP50, bareP99, ratio50, ratio99, doorCpu, bareCpu;
    for (int run = 0; run < kRuns; ++run) {
      auto door = StartDoor(dir, config);
      if (!ToWager(*door)) {
        std::fprintf(stderr, "the door never reached its wager prompt\n");
        return 1;
      }
      const Usage doorBefore = UsageOf(door->pid());
      const std::vector<double> d = Echoes(keys, DoorEcho(*door));
      const Usage doorAfter = UsageOf(door->pid());
      door->HangUp();
      door->WaitExit(10);
      if (echoBinary.empty()) continue;
      PtyProgram bare(echoBinary, {});
      const Usage bareBefore = UsageOf(bare.pid());
      const std::vector<double> b = Echoes(keys, ProgramEcho(bare));
      const Usage bareAfter = UsageOf(bare.pid());
      // CPU a key in microseconds, the kernel's part included.
      doorCpu.push_back((doorAfter.cpuNs - doorBefore.cpuNs) / 1e3 / static_cast<double>(d.size()));
      bareCpu.push_back((bareAfter.cpuNs - bareBefore.cpuNs) / 1e3 / static_cast<double>(b.size()));
      doorP50.push_back(Percentile(d, 50));
      doorP99.push_back(Percentile(d, 99));
      bareP50.push_back(Percentile(b, 50));
      bareP99.push_back(Percentile(b, 99));
      ratio50.push_back(doorP50.back() / bareP50.back());
      ratio99.push_back(doorP99.back() / bareP99.back());
    }
    std::printf("echo of a key, p50:           door %s ms, blocking echo %s ms, ratio %s\n",
                Show(Of(doorP50), "%.3f").c_str(), Show(Of(bareP50), "%.3f").c_str(),
                Show(Of(ratio50), "%.2f").c_str());
    std::printf(
        "echo of a key, p99:           door %s ms, blocking echo %s ms, ratio %s (%d keys a run)\n",
        Show(Of(doorP99), "%.3f").c_str(), Show(Of(bareP99), "%.3f").c_str(),
        Show(Of(ratio99), "%.2f").c_str(), keys);
    std::printf("CPU per echoed key:           door %s us, blocking echo %s us\n",
                Show(Of(doorCpu), "%.1f").c_str(), Show(Of(bareCpu), "%.1f").c_str());
  }
  if (Wanted("syscalls")) {
    // System calls per key, the door traced while it echoes.
    {
      constexpr int kTraced = 200;
      auto door = StartDoor(dir, config);
      SyscallCount count;
      if (ToWager(*door) && count.Start(door->pid())) {
        const std::vector<double> d = Echoes(kTraced, DoorEcho(*door));
        const auto calls = count.Stop();
        long total = 0;
        std::string names;
        for (const auto& [name, n] : calls) {
          total += n;
          char part[64];
          std::snprintf(part, sizeof part, "%s%s %.2f", names.empty() ? "" : ", ", name.c_str(),
                        static_cast<double>(n) / static_cast<double>(d.size()));
          names += part;
        }
        std::printf("system calls per key:         %.2f (%s; %zu keys traced)\n",
                    static_cast<double>(total) / static_cast<double>(d.size()), names.c_str(),
                    d.size());
      } else {
        std::printf("system calls per key:         not measured (the door could not be traced)\n");
      }
      door->HangUp();
      door->WaitExit(10);
    }
  }
  if (Wanted("bytes")) {
    // Bytes to the caller in both output modes.
    std::vector<Bytes> exact, diff;
    for (int run = 0; run < kRuns; ++run) {
      exact.push_back(BytesOf(dir, config, "exact"));
      diff.push_back(BytesOf(dir, config, "diff"));
    }
    const auto bytesLine = [](const char* what, const std::vector<Bytes>& e,
                              const std::vector<Bytes>& d, double Bytes::*field) {
      std::vector<double> ev, dv;
      for (const Bytes& b : e) ev.push_back(b.*field);
      for (const Bytes& b : d) dv.push_back(b.*field);
      const double em = Of(ev).median;
      const double dm = Of(dv).median;
      std::printf("%-30s exact %.0f (%.1f s at 2400 bit/s), diff %.0f (%.1f s), %.0f%% of exact\n",
                  what, em, SlowLineSeconds(em), dm, SlowLineSeconds(dm),
                  em > 0 ? dm / em * 100 : 0);
    };
    bytesLine("bytes, opening screen:", exact, diff, &Bytes::opening);
    bytesLine("bytes per hand:", exact, diff, &Bytes::hand);
    bytesLine("bytes, redraw (key R):", exact, diff, &Bytes::redraw);
  }
  if (Wanted("flood")) {
    // A key flood at the menu, beside the blocking echo given as many keys.
    constexpr int kFloodKeys = 65536;
    std::vector<double> cpu, ratio, bareCpu;
    for (int run = 0; run < kRuns; ++run) {
      const Flooded f = FloodOf(dir, config, kFloodKeys);
      cpu.push_back(f.cpuUsPerKey);
      ratio.push_back(f.outPerIn);
      if (echoBinary.empty()) continue;
      PtyProgram bare(echoBinary, {});
      const Usage before = UsageOf(bare.pid());
      const std::string chunk(512, 'x');
      for (int sent = 0; sent < kFloodKeys; sent += 512) {
        bare.Send(chunk);
        if (!bare.WaitFor(chunk, 5)) break;
      }
      const Usage after = UsageOf(bare.pid());
      bareCpu.push_back((after.cpuNs - before.cpuNs) / 1e3 / kFloodKeys);
    }
    std::printf(
        "key flood at the menu:        door %s us CPU a key, %s bytes out a byte in;\n"
        "                              blocking echo %s us a key (%d keys a run)\n",
        Show(Of(cpu), "%.2f").c_str(), Show(Of(ratio), "%.4f").c_str(),
        Show(Of(bareCpu), "%.2f").c_str(), kFloodKeys);
  }
  if (Wanted("memory")) {
    // Memory: one door, then ten more of the same binary beside it.
    {
      std::vector<std::unique_ptr<PtyDoor>> doors;
      doors.push_back(StartDoor(dir, config));
      if (ToWager(*doors[0])) {
        doors[0]->Send("10");
        doors[0]->WaitFor(kMenu, 10, doors[0]->received().size());
      }
      Pause(0.3);
      const pid_t first = doors[0]->pid();
      const double peak = ProcNumber(first, "status", "\nVmHWM:");
      const double pssOne = ProcNumber(first, "smaps_rollup", "\nPss:");
      for (int i = 0; i < 10; ++i) doors.push_back(StartDoor(dir, config));
      AllShow(doors, kMenu, 60);
      Pause(0.3);
      double pssAll = 0;
      for (auto& d : doors) pssAll += ProcNumber(d->pid(), "smaps_rollup", "\nPss:");
      struct stat st {};
      stat(DoorBinary().c_str(), &st);
      std::printf("peak memory (VmHWM):          %.2f MB\n", peak / 1024);
      std::printf(
          "proportional set size:        %.0f kB for one door, %.0f kB for each further node\n",
          pssOne, (pssAll - pssOne) / 10);
      std::printf("binary size:                  %.0f kB\n",
                  static_cast<double>(st.st_size) / 1024);
    }
  }
  if (Wanted("idle")) {
    // Idle over a whole two-minute wait at the menu, reopen windows included;
    // beside them, doors that take one key each inside a reopen window.
    {
      std::vector<std::unique_ptr<PtyDoor>> idle, windowed;
      for (int run = 0; run < kRuns; ++run) idle.push_back(StartDoor(dir, config));
      for (int i = 0; i < kRuns * 4; ++i) windowed.push_back(StartDoor(dir, config));
      AllShow(idle, kMenu, 60);
      AllShow(windowed, kMenu, 60);
      const double menuAt = Now();
      std::vector<Usage> before;
      for (auto& d : idle) before.push_back(UsageOf(d->pid()));
      // The menu's wait started when its line arrived; a key at 52 s of
      // idleness falls in the first reopen window (50 to 55 s).
      Pause(52 - (Now() - menuAt));
      std::vector<double> windowEcho;
      for (auto& d : windowed) {
        const size_t mark = d->received().size();
        const double sent = Now();
        d->Send("x");
        if (d->WaitFor("x", 2, mark)) windowEcho.push_back((Now() - sent) * 1000);
      }
      windowed.clear();
      Pause(idleSeconds - (Now() - menuAt));
      const double measured = Now() - menuAt;
      std::vector<double> cpu, wakes;
      for (size_t i = 0; i < idle.size(); ++i) {
        const Usage after = UsageOf(idle[i]->pid());
        cpu.push_back((after.cpuNs - before[i].cpuNs) / 1e9 / measured * 100);
        wakes.push_back(after.wakeups - before[i].wakeups);
      }
      idle.clear();
      std::printf("idle at the menu, %.0f s:      CPU %s%% of one core, wake-ups %s in all\n",
                  measured, Show(Of(cpu), "%.5f").c_str(), Show(Of(wakes), "%.0f").c_str());
      std::printf("echo inside a reopen window:  %s ms (%zu keys, one per door, at 52 s idle)\n",
                  Show(Of(windowEcho), "%.3f").c_str(), windowEcho.size());
    }
  }
  if (Wanted("spin")) {
    if (!spinBinary.empty()) {
      constexpr double kSpin = 10;
      std::vector<double> cpu, wakes;
      for (int run = 0; run < kRuns; ++run) {
        PtyProgram spin(spinBinary, {std::to_string(kSpin + 2)});
        const Usage a = UsageOf(spin.pid());
        Pause(kSpin);
        const Usage b = UsageOf(spin.pid());
        cpu.push_back((b.cpuNs - a.cpuNs) / 1e9 / kSpin * 100);
        wakes.push_back((b.wakeups - a.wakeups) / kSpin);
      }
      std::printf(
          "a door that spins:            CPU %s%% of one core, %s wake-ups a second (%.0f s)\n",
          Show(Of(cpu), "%.1f").c_str(), Show(Of(wakes), "%.1f").c_str(), kSpin);
    }
  }
  std::string cleanup = "rm -rf '" + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
