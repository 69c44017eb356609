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
#include <sys/resource.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/syscall_count.h"
#include "term/terminal_model.h"
#include "tests/support/pty_door.h"

namespace {

// Matched in the raw bytes a door has sent, not on a painted screen, so it holds only where the
// text arrives in one unbroken run.
constexpr std::string_view kMenu = "uit Game: ";
constexpr double kBitsPerByte = 10;  // 8 data bits, a start and a stop bit
// Bits a second. With ten bits to a byte the line carries 2400 / 10 = 240 bytes a second.
constexpr double kSlowLine = 2400;

// Lays out a whole door directory: the drop file, a configuration whose first line names it, and
// the four screen files from the source tree. The streams flush when they are destroyed on return,
// so a door may be started only after this has returned.
std::string Fixture(const std::string& dir) {
  // DOOR.SYS gives a line its meaning by its position, so the 52 entries must keep their order,
  // and an empty string still has to be written as an empty line.
  const char* lines[] = {"COM1:",   "2400",     "8",        "1",     "19200",
                         "Y",       "N",        "N",        "N",     "BENCH CALLER",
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

// A node of its own in the same door directory: its own drop file and
// configuration, so its drop file and console socket are its own.
std::string NodeConfig(const std::string& dir, int node) {
  // Needs the DOOR.SYS that Fixture wrote, since the node's drop file is a copy of it. The
  // configuration itself stays in the shared directory. Two doors running at once must not be
  // given the same number; the callers keep to ranges of their own (from 1, 100, 200, 300 and
  // 1000).
  const std::string nodeDir = dir + "/node" + std::to_string(node);
  // The result is not looked at: MemoryRows asks for the same numbers in each run, so the
  // directory may already be there, and the files in it are simply written anew.
  mkdir(nodeDir.c_str(), 0755);
  {
    std::ifstream from(dir + "/DOOR.SYS", std::ios::binary);
    std::ofstream to(nodeDir + "/DOOR.SYS", std::ios::binary);
    to << from.rdbuf();
  }
  const std::string config = dir + "/NODE" + std::to_string(node) + ".CFG";
  std::ofstream cfg(config, std::ios::binary);
  cfg << nodeDir << "/DOOR.SYS\r\nBench Board\r\nBench\r\nSysop\r\n";
  return config;
}

// Programs that only spin, one a core, while a figure is taken on a busy
// machine; they end with this object.
class BusyCores {
 public:
  // The child stays in its loop and never returns from the constructor; a fork that fails just
  // leaves one spinner fewer.
  explicit BusyCores(int cores) {
    for (int i = 0; i < cores; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        // volatile makes each turn a real memory access. Without it the compiler may take a loop
        // with no effects to be one that ends, and remove it.
        volatile unsigned long turns = 0;
        for (;;) turns = turns + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyCores() {
    // All are killed before the first is waited for, so the load ends at once and not core by
    // core. The wait then reaps them, so no zombies are left.
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  // A copy would hold the same process numbers and kill and reap them a second time.
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// A baseline program on its own pseudo-terminal, given the slave's path.
class PtyProgram {
 public:
  PtyProgram(const std::string& binary, const std::vector<std::string>& args) {
    // Close-on-exec keeps the master out of the program started below. If the program held a copy,
    // closing the bench's own would not hang up the line.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    // ptsname answers from a static buffer, so the path is copied into a string, and before the
    // fork, so that the child has it too.
    const std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<std::string> all = {binary, slave};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      // The pointers lead into the strings of `all`, which must stay unchanged until execv; the
      // null pointer after them ends the list.
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      // Reached only when execv failed. _exit skips the parent's exit handlers and stdio buffers,
      // which the child holds copies of and would otherwise flush a second time.
      _exit(127);
    }
    // Until the program has made its line raw, the pseudo-terminal's own line discipline echoes
    // what is sent, and an echo measured then would not be the program's.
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
  // Looks for `needle` in what came after the last match and, once found, moves the mark past
  // everything read so far, bytes behind the needle included. This suits one request at a time:
  // after the first "1" is matched the mark is 1, so the next "1" has to be a new echo. On a
  // timeout the mark stays. The clock is read between polls of up to 200 ms, so a timeout of 2 s
  // can last about 2.2 s.
  bool WaitFor(std::string_view needle, double timeout) {
    const double end = Now() + timeout;
    while (got_.find(needle, mark_) == std::string::npos) {
      pollfd p{master_, POLLIN, 0};
      if (Now() > end) return false;
      if (poll(&p, 1, 200) > 0) {
        char buf[256];
        const ssize_t n = read(master_, buf, sizeof buf);
        // Reads are gathered, so a needle longer than the buffer, or one split over several reads,
        // is still found: the flood's 512-byte chunk takes at least two.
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
    // The first missing echo ends the series, so the vector can be shorter than `keys`;
    // SyscallRows divides by its size and not by the number asked for.
    if (!once(digit ? "1" : "\b", digit ? "1" : "\b")) break;
    ms.push_back((Now() - sent) * 1000);
  }
  return ms;
}

// The function returned holds a reference, so the door must outlive it. The mark is taken before
// the key goes out: taken after, a quick echo could already lie behind it and be missed.
EchoOnce DoorEcho(PtyDoor& door) {
  return [&door](std::string_view key, std::string_view echo) {
    const size_t mark = door.received().size();
    door.Send(key);
    return door.WaitFor(echo, 2, mark);
  };
}

// No mark is passed here because PtyProgram keeps its own and moves it on at each match. The
// program must outlive the function returned.
EchoOnce ProgramEcho(PtyProgram& program) {
  return [&program](std::string_view key, std::string_view echo) {
    program.Send(key);
    return program.WaitFor(echo, 2);
  };
}

// The door comes back without its menu having been waited for; that is left to the caller, so that
// many can be started first and then waited for together.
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
      // The search covers everything the door has sent since it started, so this suits a text that
      // a fresh door has yet to show, not the second showing of one.
      if (d->received().find(needle) == std::string::npos) all = false;
      fds.push_back({d->LineFd(), POLLIN, 0});
    }
    if (all) return true;
    if (Now() > end) return false;
    poll(fds.data(), fds.size(), 100);
    // Doors that have shown the text already are drained as well: one left unread could fill its
    // pseudo-terminal and block in a write while the others are awaited.
    for (auto& d : doors) d->Drain();
  }
}

// The door at the wager prompt: B taken, "Amount of Wager:" shown.
bool ToWager(PtyDoor& door) {
  // Works on raw bytes and so needs a door in exact output, which StartDoorIn sets; BytesOf
  // watches the screen instead. False means that one of the two texts did not come in time.
  if (!door.WaitFor(kMenu, 30)) return false;
  const size_t mark = door.received().size();
  door.Send("B");
  return door.WaitFor("Amount of Wager:", 10, mark);
}

// What one door sent its caller in each stage. A stage the door did not reach in time stays 0.
struct Bytes {
  // From the door's first byte until the menu first waits.
  double opening = 0;
  // The median of up to five hands, each from its B until the menu waits again.
  double hand = 0;
  // From the R until the menu waits again.
  double redraw = 0;
};

// The caller's screen, painted from what the door sent: in diff output the
// unchanged menu is never sent again, so the screen, not the bytes, tells
// where the door is.
class CallerView {
 public:
  // Keeps a reference: the door must outlive the view.
  explicit CallerView(PtyDoor& door) : door_(door) {}
  // True once `ready` holds for the screen, read as the bytes arrive.
  bool Until(const std::function<bool(const Screen&)>& ready, double timeout) {
    const double end = Now() + timeout;
    for (;;) {
      const std::string& got = door_.received();
      // Only bytes past `painted_` go to the model. Painting the whole record again would replay
      // old cursor moves over the present screen.
      model_.Write(std::string_view(got).substr(painted_));
      painted_ = got.size();
      // The screen is tested before the clock, so one that is already right succeeds whatever time
      // is left.
      if (ready(model_.View())) return true;
      if (Now() > end) return false;
      // The text is one the door is not expected to send, so the call serves as a read lasting 20
      // ms; what arrives meanwhile is in received() for the next turn.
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
  // The menu's text alone would not do, as it can stay painted through a hand. The cursor's place
  // and a row 20 without the wager prompt tell the wait for a key from a hand in play.
  return s.RowText(22).find("uit Game:") != std::string::npos && s.Row() == 22 && s.Col() == 65 &&
         s.RowText(20).find("Wager") == std::string::npos;
}

bool AtWager(const Screen& s) {
  return s.RowText(20).find("Amount of Wager:") != std::string::npos;
}

// Plays one caller's visit and counts the bytes of each stage: opening, up to five hands, one
// redraw, hang-up. A door that does not reach its menu within 30 s gives all zeros.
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
    // The wager screen has to be seen first. Right after the B the old screen still satisfies
    // AtMenu, and the hand would be counted as over before it began.
    if (!view.Until(AtWager, 10)) break;
    // Two digits and no Enter; the hand counts as played once the menu screen is back.
    door->Send("10");
    if (!view.Until(AtMenu, 10)) break;
    hands.push_back(static_cast<double>(door->received().size() - mark));
  }
  b.hand = Of(hands).median;
  const size_t mark = door->received().size();
  // The old screen still satisfies AtMenu after the R too, so the query is awaited first, searched
  // for from the mark on. By then the clearing has arrived, and AtMenu can hold again only on the
  // new screen.
  door->Send("R");
  // The rebuild asks the terminal about ANSI after clearing the screen.
  if (door->WaitFor("\x1b[6n", 10, mark) && view.Until(AtMenu, 10)) {
    b.redraw = static_cast<double>(door->received().size() - mark);
  }
  // The door is left to end by itself after the hang-up, with 10 s to do so.
  door->HangUp();
  door->WaitExit(10);
  return b;
}

// 1200 bytes make 1200 * 10 / 2400 = 5 s.
double SlowLineSeconds(double bytes) { return bytes * kBitsPerByte / kSlowLine; }

// The door and the blocking echo take turns key by key, each going first
// every other key, so a busy moment of the machine falls on both alike.
struct EchoPair {
  std::vector<double> door, bare;       // milliseconds a key
  double doorCpuUs = 0, bareCpuUs = 0;  // CPU a key, the kernel's part included
};

// Sends each key to both sides, one after the other, and times each echo by itself. Both must
// already be waiting for input: the door at its wager prompt, the program on its raw line. CPU is
// read once before and once after all keys, so the cost of reading it falls into no echo time.
EchoPair Interleaved(int keys, PtyDoor& door, PtyProgram& bare) {
  EchoPair pair;
  const EchoOnce doorOnce = DoorEcho(door);
  const EchoOnce bareOnce = ProgramEcho(bare);
  const Usage doorBefore = UsageOf(door.pid());
  const Usage bareBefore = UsageOf(bare.pid());
  for (int i = 0; i < keys; ++i) {
    const bool digit = i % 2 == 0;
    const std::string_view key = digit ? "1" : "\b";
    for (int turn = 0; turn < 2; ++turn) {
      // The order changes every two keys, not every key, because i % 2 already picks digit or
      // backspace. Keys 0 and 1 go to the door first, keys 2 and 3 to the echo first, so each
      // order meets both kinds of key. For i = 2, turn 0: true == false gives false, the echo's
      // turn.
      const bool doorTurn = (turn == 0) == (i % 4 < 2);
      const double sent = Now();
      // A missing echo on either side ends the run with the CPU fields still 0 and fewer times
      // than were asked for.
      if (!(doorTurn ? doorOnce : bareOnce)(key, key)) return pair;
      (doorTurn ? pair.door : pair.bare).push_back((Now() - sent) * 1000);
    }
  }
  const Usage doorAfter = UsageOf(door.pid());
  const Usage bareAfter = UsageOf(bare.pid());
  // Nanoseconds to microseconds, then per key: 5,000,000 ns over 500 keys are 10 us.
  pair.doorCpuUs = (doorAfter.cpuNs - doorBefore.cpuNs) / 1e3 / static_cast<double>(keys);
  pair.bareCpuUs = (bareAfter.cpuNs - bareBefore.cpuNs) / 1e3 / static_cast<double>(keys);
  return pair;
}

// One set of conditions for the echo rows; EchoRows prints three rows for each.
struct Setup {
  const char* name;  // in the row's text
  bool sysopTerminal;
  // Spinning processes to run beside the measurement; 0 starts none.
  int busyCores;
};

// Output is fixed to exact because ToWager, which both callers use next, finds its prompts in the
// raw bytes.
std::unique_ptr<PtyDoor> StartDoorIn(const std::string& dir, const std::string& config,
                                     bool sysopTerminal) {
  PtyDoor::Options o = PtyDoor::For(dir, config);
  o.env.push_back("ZELKVON_OUTPUT=exact");
  o.sysopTerminal = sysopTerminal;
  return std::make_unique<PtyDoor>(o);
}

// Every run starts a fresh door and a fresh echo and gives one p50, one p99 and one CPU figure for
// each; the rows then show how these spread over the runs. A door that fails to reach its prompt
// or stops echoing ends the rows with false, which main turns into exit status 1.
bool EchoRows(const std::string& dir, const std::string& config, const std::string& echoBinary,
              int keys, int runs) {
  const Setup setups[] = {{"no sysop terminal (/dev/null)", false, 0},
                          {"the sysop's terminal attached (a pseudo-terminal)", true, 0},
                          {"no sysop terminal, 8 busy cores", false, 8},
                          {"the sysop's terminal attached, 8 busy cores", true, 8}};
  for (const Setup& setup : setups) {
    std::vector<double> doorP50, doorP99, bareP50, bareP99, ratio50, ratio99, doorCpu, bareCpu,
        ratioCpu;
    for (int run = 0; run < runs; ++run) {
      auto door = StartDoorIn(dir, config, setup.sysopTerminal);
      if (!ToWager(*door)) {
        std::fprintf(stderr, "the door never reached its wager prompt\n");
        return false;
      }
      PtyProgram bare(echoBinary, {});
      // Emplaced only after the door has reached its prompt, so the load falls on the echoes and
      // not on the start-up.
      std::optional<BusyCores> busy;
      if (setup.busyCores > 0) busy.emplace(setup.busyCores);
      const EchoPair pair = Interleaved(keys, *door, bare);
      // The spinners must be gone before the hang-up. They are forks that never exec, so they hold
      // copies of the bench's descriptors, masters included, and a line hangs up only when the
      // last copy of its master is closed.
      busy.reset();
      door->HangUp();
      door->WaitExit(10);
      if (pair.door.size() != static_cast<size_t>(keys)) {
        std::fprintf(stderr, "the door stopped echoing\n");
        return false;
      }
      doorP50.push_back(Percentile(pair.door, 50));
      doorP99.push_back(Percentile(pair.door, 99));
      bareP50.push_back(Percentile(pair.bare, 50));
      bareP99.push_back(Percentile(pair.bare, 99));
      // Each ratio sets a run's door against the echo of the same run: 0.030 ms beside 0.020 ms
      // gives 1.5. The median of these ratios need not equal the ratio of the two medians printed
      // in the row.
      ratio50.push_back(doorP50.back() / bareP50.back());
      ratio99.push_back(doorP99.back() / bareP99.back());
      doorCpu.push_back(pair.doorCpuUs);
      bareCpu.push_back(pair.bareCpuUs);
      ratioCpu.push_back(pair.doorCpuUs / pair.bareCpuUs);
    }
    const std::string keysNote = Format("%d keys a run, in turn with the blocking echo", keys);
    // The last argument of a row names what its figure leaves out.
    Row(Format("Echo of a typed key, p50, %s", setup.name),
        Show(Of(doorP50), "%.3f") + " ms; " + Show(Of(ratio50), "%.2f") +
            " times the blocking echo",
        "blocking echo: " + Show(Of(bareP50), "%.3f") + " ms",
        "the line's own time (a pseudo-terminal has none); " + keysNote);
    Row(Format("Echo of a typed key, p99, %s", setup.name),
        Show(Of(doorP99), "%.3f") + " ms; " + Show(Of(ratio99), "%.2f") + " times",
        "blocking echo: " + Show(Of(bareP99), "%.3f") + " ms", "the same");
    Row(Format("CPU per echoed key, the kernel's part included, %s", setup.name),
        Show(Of(doorCpu), "%.1f") + " us; " + Show(Of(ratioCpu), "%.2f") + " times",
        "blocking echo: " + Show(Of(bareCpu), "%.1f") + " us",
        "work done for the door outside its own time (the pseudo-terminal's other end)");
  }
  return true;
}

// "3.00: poll 1, read 1, write 1" from the calls counted over `count` keys.
std::string CallsPer(const std::map<std::string, long>& calls, size_t count) {
  // With 200 keys and 200 calls each of poll, read and write the total is 600 / 200 = 3.00, and
  // each name shows 1.00. A call made 10 times in 200 keys shows as 0.05. The map keeps the names
  // in alphabetical order.
  long total = 0;
  std::string names;
  for (const auto& [name, n] : calls) {
    total += n;
    names += Format("%s`%s` %.2f", names.empty() ? "" : ", ", name.c_str(),
                    static_cast<double>(n) / static_cast<double>(count));
  }
  return Format("%.2f: ", static_cast<double>(total) / static_cast<double>(count)) + names;
}

// The blocking echo is traced once and its figure stands beside both door rows. Where tracing
// cannot start, the row is still printed and says that it was not measured.
void SyscallRows(const std::string& dir, const std::string& config, const std::string& echoBinary) {
  constexpr int kTraced = 200;
  std::string bareCalls = "not measured";
  if (!echoBinary.empty()) {
    PtyProgram bare(echoBinary, {});
    SyscallCount count;
    if (count.Start(bare.pid())) {
      const std::vector<double> b = Echoes(kTraced, ProgramEcho(bare));
      bareCalls = "blocking echo " + CallsPer(count.Stop(), b.size());
    }
  }
  for (const bool sysopTerminal : {false, true}) {
    auto door = StartDoorIn(dir, config, sysopTerminal);
    SyscallCount count;
    std::string figure = "not measured (the door could not be traced)";
    // Tracing starts only once the wager prompt is up, so the calls of the start-up and the menu
    // are not counted as calls of the keys.
    if (ToWager(*door) && count.Start(door->pid())) {
      // Only the number of echoes is used. Their times are dropped, since a traced process is
      // slowed at each call.
      const std::vector<double> d = Echoes(kTraced, DoorEcho(*door));
      figure = CallsPer(count.Stop(), d.size());
    }
    door->HangUp();
    door->WaitExit(10);
    Row(Format("System calls per typed key, %s (%d keys traced)",
               sysopTerminal ? "the sysop's terminal attached" : "no sysop terminal", kTraced),
        figure, bareCalls, "work the kernel does without a call");
  }
}

// Takes two figures from the same starts: milliseconds to the ANSI query from all ten, reduced to
// one median a run, and seconds to the menu from the first alone.
void StartupRows(const std::string& dir, const std::string& config, int runs) {
  std::vector<double> toQuery, toPrompt;
  for (int run = 0; run < runs; ++run) {
    std::vector<double> starts;
    for (int i = 0; i < 10; ++i) {
      // The clock starts before the door is constructed, so the making of its process counts too.
      const double start = Now();
      PtyDoor door(PtyDoor::For(dir, config));
      if (door.WaitFor("\x1b[6n", 10)) starts.push_back((Now() - start) * 1000);
      // Waiting for the menu takes the game's own 7 s, so one start in ten goes that far. The
      // other nine are killed after the query, which saves about a minute a run.
      if (i == 0 && door.WaitFor(kMenu, 30)) toPrompt.push_back(Now() - start);
      door.Kill(SIGKILL);
      // The next start uses the same configuration and drop file, so this door has to be gone
      // first.
      door.WaitExit(5);
    }
    toQuery.push_back(Percentile(starts, 50));
  }
  Row("Start-up to the first prompt a caller can answer",
      Show(Of(toPrompt), "%.2f") +
          " s; 7 s of it are the game's own waits (2 s for the answer to the ANSI query, 5 s of "
          "the opening screen)",
      "", "a caller that answers the query at once (the bench answers nothing); a cold disk");
  Row("Start-up to the ANSI query (median of 10 starts a run)", Show(Of(toQuery), "%.1f") + " ms",
      "", "the same");
}

// Exact and diff take turns run by run, so a change on the machine does not fall on one of them
// alone.
void BytesRows(const std::string& dir, const std::string& config, int runs) {
  std::vector<Bytes> exact, diff;
  for (int run = 0; run < runs; ++run) {
    exact.push_back(BytesOf(dir, config, "exact"));
    diff.push_back(BytesOf(dir, config, "diff"));
  }
  // The pointer to member picks the stage, so one body serves all three rows. With medians of 1200
  // and 240 bytes it prints 5.0 s, 1.0 s and 20%.
  const auto bytesRow = [&](const char* what, double Bytes::*field, const char* unseen) {
    std::vector<double> ev, dv;
    for (const Bytes& b : exact) ev.push_back(b.*field);
    for (const Bytes& b : diff) dv.push_back(b.*field);
    const double em = Of(ev).median;
    const double dm = Of(dv).median;
    Row(what,
        Format("`exact` %.0f (%.1f s at 2400 bit/s); `diff` %.0f (%.1f s), %.0f%% of exact", em,
               SlowLineSeconds(em), dm, SlowLineSeconds(dm), em > 0 ? dm / em * 100 : 0),
        "", unseen);
  };
  bytesRow("Bytes to the caller per hand (bet, both cards, outcome, panel)", &Bytes::hand,
           "where each wait falls moves the `diff` figure a little from run to run; only the "
           "median of the runs is shown");
  bytesRow("Bytes, opening screen", &Bytes::opening, "the same");
  bytesRow("Bytes, redraw (key R)", &Bytes::redraw, "the same");
}

// Doors of their own nodes, each at its menu.
std::vector<std::unique_ptr<PtyDoor>> DoorsAtMenu(const std::string& dir, int first, int count) {
  std::vector<std::unique_ptr<PtyDoor>> doors;
  // All are started before any is waited for, so the game's opening waits run side by side and not
  // one after another.
  for (int i = 0; i < count; ++i) doors.push_back(StartDoor(dir, NodeConfig(dir, first + i)));
  AllShow(doors, kMenu, 120);
  return doors;
}

void MemoryRows(const std::string& dir, int runs) {
  constexpr int kNodes = 10;
  std::vector<double> privateKb, pssAll, pssOne, pssFurther, peak;
  for (int run = 0; run < runs; ++run) {
    // The lone door is measured before the others start. Pss divides a shared page among the
    // processes that map it, so with more doors up its own share would already be smaller.
    auto doors = DoorsAtMenu(dir, 1, 1);
    Pause(0.3);
    pssOne.push_back(MemoryOf({doors[0]->pid()}).pssKb);
    // The newline in the key ties the match to the start of a line of the status file.
    peak.push_back(ProcNumber(doors[0]->pid(), "status", "\nVmHWM:"));
    // Nodes 2 to 10, as node 1 is still running.
    auto more = DoorsAtMenu(dir, 2, kNodes - 1);
    for (auto& d : more) doors.push_back(std::move(d));
    Pause(0.3);
    std::vector<pid_t> pids;
    for (auto& d : doors) pids.push_back(d->pid());
    const Memory all = MemoryOf(pids);
    privateKb.push_back(all.privateKb / kNodes);
    pssAll.push_back(all.pssKb);
    // What the nine later doors added, per door: with 900 kB for the first alone and 3600 kB for
    // all ten, (3600 - 900) / 9 = 300 kB.
    pssFurther.push_back((all.pssKb - pssOne.back()) / (kNodes - 1));
  }
  Row(Format("Private pages a door (`Private_Clean` + `Private_Dirty` of `smaps_rollup`, mean of "
             "%d doors at the menu)",
             kNodes),
      Show(Of(privateKb), "%.0f") + " kB", "",
      "pages the kernel holds for the door outside its mappings (page tables, the kernel stack, "
      "the pseudo-terminal)");
  Row(Format("Proportional set size (`Pss` of `smaps_rollup`), summed over %d doors", kNodes),
      Show(Of(pssAll), "%.0f") + " kB in all; one door alone " + Show(Of(pssOne), "%.0f") +
          " kB; each further node " + Show(Of(pssFurther), "%.0f") + " kB",
      "", "the same");
  Row("Peak memory of one door (`VmHWM`)", Show(Of(peak), "%.0f") + " kB", "",
      "the door's code counts whole, however many doors share it");
  const std::string stripped = dir + "/zelkvon.stripped";
  struct stat st {};
  // -o writes a stripped copy into the bench's directory and leaves the built door as it is. The
  // quotes keep a path with spaces in one piece for the shell.
  const std::string strip = "strip -o '" + stripped + "' '" + DoorBinary() + "'";
  // Without a working strip the row is left out and nothing else changes.
  if (std::system(strip.c_str()) == 0 && stat(stripped.c_str(), &st) == 0) {
    Row("The door's file, stripped (as `make install` lays it)",
        Format("%.0f kB", static_cast<double>(st.st_size) / 1024), "",
        "how much of it a node maps and touches");
  }
}

void IdleRows(const std::string& dir, double idleSeconds, const std::string& spinBinary, int runs) {
  // Idle over a whole two-minute wait at the menu, both reopen windows
  // inside; beside them, doors that take one key each inside a reopen
  // window, and one door traced through the first window.
  std::vector<std::unique_ptr<PtyDoor>> idle, windowed;
  // Here the runs are doors side by side, not one after another, so three samples cost one
  // two-minute wait.
  for (int run = 0; run < runs; ++run) idle.push_back(StartDoor(dir, NodeConfig(dir, 100 + run)));
  // A key ends its door's idleness, so a door can give one sample of this kind; hence four of them
  // for each run.
  for (int i = 0; i < runs * 4; ++i) windowed.push_back(StartDoor(dir, NodeConfig(dir, 200 + i)));
  auto traced = StartDoor(dir, NodeConfig(dir, 300));
  AllShow(idle, kMenu, 60);
  AllShow(windowed, kMenu, 60);
  traced->WaitFor(kMenu, 60);
  // One clock for all doors, started when the last has shown its menu. The others began their
  // waits a little earlier.
  const double menuAt = Now();
  std::vector<Usage> before, windowBefore, windowAfter;
  for (auto& d : idle) before.push_back(UsageOf(d->pid()));
  // The menu's wait started when its line arrived: the first reopen
  // window is 50 to 55 s of idleness.
  constexpr double kWindowFrom = 48, kWindowTo = 57;
  // Each pause runs to a moment counted from `menuAt`, so time spent between the steps does not
  // add up: 0.4 s after the menu, this one lasts 47.6 s.
  Pause(kWindowFrom - (Now() - menuAt));
  SyscallCount count;
  // A door of its own is traced, so the cost of tracing does not enter the CPU figures of the idle
  // ones.
  const bool tracing = count.Start(traced->pid());
  for (auto& d : idle) windowBefore.push_back(UsageOf(d->pid()));
  // 52 s lies inside the window of 50 to 55 s, with room on both sides for doors that started
  // their waits earlier.
  Pause(52 - (Now() - menuAt));
  std::vector<double> windowEcho;
  for (auto& d : windowed) {
    const size_t mark = d->received().size();
    const double sent = Now();
    d->Send("x");
    if (d->WaitFor("x", 2, mark)) windowEcho.push_back((Now() - sent) * 1000);
  }
  windowed.clear();
  Pause(kWindowTo - (Now() - menuAt));
  for (auto& d : idle) windowAfter.push_back(UsageOf(d->pid()));
  // Stop is called only if Start succeeded; the empty map otherwise makes the row below say "not
  // traced".
  const std::map<std::string, long> calls = tracing ? count.Stop() : std::map<std::string, long>{};
  traced.reset();
  Pause(idleSeconds - (Now() - menuAt));
  // The time that really passed, not the time asked for, divides the CPU: 2,380,000 ns over 119 s
  // are 0.002% of one core.
  const double measured = Now() - menuAt;
  std::vector<double> cpu, wakes, windowCpu;
  // The same index means the same door in all four vectors, as each was filled by walking `idle`
  // in order.
  for (size_t i = 0; i < idle.size(); ++i) {
    const Usage after = UsageOf(idle[i]->pid());
    cpu.push_back((after.cpuNs - before[i].cpuNs) / 1e9 / measured * 100);
    wakes.push_back(after.wakeups - before[i].wakeups);
    windowCpu.push_back((windowAfter[i].cpuNs - windowBefore[i].cpuNs) / 1e3);
  }
  idle.clear();
  std::vector<double> spinCpu;
  if (!spinBinary.empty()) {
    constexpr double kSpin = 10;
    for (int run = 0; run < runs; ++run) {
      PtyProgram spin(spinBinary, {std::to_string(kSpin + 2)});
      // Read after the constructor's pause, so the program's start-up is not part of the figure.
      const Usage a = UsageOf(spin.pid());
      Pause(kSpin);
      const Usage b = UsageOf(spin.pid());
      spinCpu.push_back((b.cpuNs - a.cpuNs) / 1e9 / kSpin * 100);
    }
  }
  Row(Format("Idle at the menu over a whole two-minute wait (%.0f s), both reopen windows (50 to "
             "55 s, 110 to 115 s) inside: CPU",
             measured),
      Show(Of(cpu), "%.4f") + "% of one core",
      spinCpu.empty() ? "" : "spinning door: " + Show(Of(spinCpu), "%.1f") + "%",
      "a real UART: there carrier detect is watched by `TIOCMIWAIT`, tested only against a fake "
      "port");
  Row("The same: wake-ups", Show(Of(wakes), "%.0f") + " in all",
      spinCpu.empty() ? "" : "spinning door: never sleeps", "wake-ups that need no sleep at all");
  // A count of 1 makes CallsPer print plain totals for the window instead of calls per key.
  Row(Format("One reopen window (%.0f to %.0f s idle): CPU; system calls of a traced door",
             kWindowFrom, kWindowTo),
      Show(Of(windowCpu), "%.0f") + " us; " + (calls.empty() ? "not traced" : CallsPer(calls, 1)),
      "", "the kernel's work for a close and open of a real serial device");
  Row(Format("Echo inside a reopen window (one key to each of %d doors at 52 s idle)", runs * 4),
      Show(Of(windowEcho), "%.3f") + " ms", "",
      "each key is the first after 52 s of sleep and pays for a cold wake");
}

// Many doors idle at their menus together, each over its own two-minute
// wait from the moment its menu arrived.
void ManyIdleRows(const std::string& dir, int count, double idleSeconds,
                  const std::string& sleeperBinary) {
  std::vector<std::unique_ptr<PtyDoor>> doors;
  for (int i = 0; i < count; ++i) doors.push_back(StartDoor(dir, NodeConfig(dir, 1000 + i)));
  // 0 means that the menu has not been seen yet.
  std::vector<double> menuAt(doors.size(), 0);
  std::vector<Usage> before(doors.size());
  const double end = Now() + 60;
  size_t waiting = doors.size();
  while (waiting > 0 && Now() < end) {
    std::vector<pollfd> fds;
    for (auto& d : doors) fds.push_back({d->LineFd(), POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
    for (size_t i = 0; i < doors.size(); ++i) {
      // The entries of `fds` stand in the order of `doors`, so one index serves both. A door whose
      // menu has been seen is passed over, which keeps its first time and its first counts.
      if (fds[i].revents == 0 || menuAt[i] > 0) continue;
      doors[i]->Drain();
      if (doors[i]->received().find(kMenu) != std::string::npos) {
        menuAt[i] = Now();
        // Read right after the time is taken, so the counts and the clock of a door start
        // together.
        before[i] = UsageOf(doors[i]->pid());
        --waiting;
      }
    }
  }
  // A total over fewer doors would not be the figure the row names, so nothing is measured. The
  // first door without a menu has the start of its output printed, as a hint at the cause.
  if (waiting > 0) {
    for (size_t i = 0; i < doors.size(); ++i) {
      if (menuAt[i] == 0) {
        std::fprintf(stderr, "a door never showed its menu; it sent: %s\n",
                     doors[i]->received().substr(0, 300).c_str());
        break;
      }
    }
    Row(Format("%d doors idle at the menu together", count), "not measured: not all reached it");
    return;
  }
  // Beside them the floor: as many programs that only sleep, woken at the
  // moments an idle door wakes.
  std::vector<pid_t> sleepers;
  std::vector<double> sleptFrom;
  std::vector<Usage> sleptBefore;
  for (int i = 0; i < count && !sleeperBinary.empty(); ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl(sleeperBinary.c_str(), sleeperBinary.c_str(), nullptr);
      _exit(127);
    }
    sleepers.push_back(pid);
  }
  Pause(0.5);  // each has started: its own start-up is not its sleep
  for (const pid_t pid : sleepers) {
    sleptFrom.push_back(Now());
    sleptBefore.push_back(UsageOf(pid));
  }
  // Each is read again once its own wait is over.
  struct Due {
    double at;
    pid_t pid;
    Usage before;
    // Picks the total it is added to: the doors' or the sleepers'.
    bool door;
  };
  std::vector<Due> due;
  for (size_t i = 0; i < doors.size(); ++i) {
    due.push_back({menuAt[i] + idleSeconds, doors[i]->pid(), before[i], true});
  }
  for (size_t i = 0; i < sleepers.size(); ++i) {
    due.push_back({sleptFrom[i] + idleSeconds, sleepers[i], sleptBefore[i], false});
  }
  // Menus arrived at different times, so the waits end at different times as well. In order of
  // their ends, one pass can pause up to each in turn: with ends 119.0 and 119.2 s away it pauses
  // 119.0 s, then 0.2 s.
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  Usage doorTotal, sleeperTotal;
  for (const Due& d : due) {
    Pause(d.at - Now());
    const Usage after = UsageOf(d.pid);
    Usage& total = d.door ? doorTotal : sleeperTotal;
    total.cpuNs += after.cpuNs - d.before.cpuNs;
    total.wakeups += after.wakeups - d.before.wakeups;
  }
  for (const pid_t pid : sleepers) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Each process was read over its own span of `idleSeconds`, so the sum divided by that span is
  // the load of all together: 119,000 wake-ups over 119 s are 1000 a second. The text holds a bare
  // percent sign and is therefore appended to a formatted string, not used as a format.
  const auto figure = [&](const Usage& total) {
    return Format("%.3f%% of one core; %.0f wake-ups a second",
                  total.cpuNs / 1e9 / idleSeconds * 100, total.wakeups / idleSeconds);
  };
  Row(Format("%d doors idle at the menu together, each over its own %.0f s wait (both reopen "
             "windows and the ticks inside)",
             count, idleSeconds),
      figure(doorTotal),
      sleepers.empty()
          ? ""
          : Format("%d programs that only sleep and wake as often: ", count) + figure(sleeperTotal),
      "one run only; the bench reads each door's counts as its own wait ends");
}

// Both figures stay 0 when the door stalls or misses a screen.
struct Flooded {
  double cpuUsPerKey = 0;
  // Bytes the door sent for each byte of keys it was given.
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
  // A blocking write could deadlock: the door stops reading while its own output waits unread, and
  // the bench would be stuck in the write instead of reading it.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (size_t sent = 0; sent < flood.size();) {
    pollfd p{fd, POLLIN | POLLOUT, 0};
    // Ten seconds in which the line neither takes nor gives a byte end the attempt.
    if (poll(&p, 1, 10000) <= 0) return f;
    if (p.revents & POLLIN) door->Drain();
    if (!(p.revents & POLLOUT)) continue;
    const ssize_t n = write(fd, flood.data() + sent, flood.size() - sent);
    // A write may take just part of the rest, so the next goes on from there. One that takes
    // nothing is tried again after the next poll.
    if (n > 0) sent += static_cast<size_t>(n);
  }
  // Back to blocking for the Send that follows.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  door->Send("B");
  if (!view.Until(AtWager, 60)) return f;
  const Usage after = UsageOf(door->pid());
  f.cpuUsPerKey = (after.cpuNs - before.cpuNs) / 1e3 / keys;
  // The B is counted among the keys, since the bytes received include its answer, the wager
  // prompt.
  f.outPerIn = static_cast<double>(door->received().size() - mark) / (keys + 1);
  door->HangUp();
  door->WaitExit(10);
  return f;
}

void FloodRows(const std::string& dir, const std::string& config, const std::string& echoBinary,
               int runs) {
  // A key flood at the menu, beside the blocking echo given as many keys.
  constexpr int kFloodKeys = 65536;
  std::vector<double> cpu, ratio, bareCpu;
  for (int run = 0; run < runs; ++run) {
    const Flooded f = FloodOf(dir, config, kFloodKeys);
    cpu.push_back(f.cpuUsPerKey);
    ratio.push_back(f.outPerIn);
    if (echoBinary.empty()) continue;
    PtyProgram bare(echoBinary, {});
    const Usage before = UsageOf(bare.pid());
    const std::string chunk(512, 'x');
    // 65536 keys are 128 chunks of 512. Each chunk has to come back whole before the next goes
    // out, so the blocking writes do not pile up against echoes that nobody reads.
    for (int sent = 0; sent < kFloodKeys; sent += 512) {
      bare.Send(chunk);
      if (!bare.WaitFor(chunk, 5)) break;
    }
    const Usage after = UsageOf(bare.pid());
    bareCpu.push_back((after.cpuNs - before.cpuNs) / 1e3 / kFloodKeys);
  }
  Row(Format("A flood of %d Enters at the menu, written as fast as the line takes them: CPU per "
             "key",
             kFloodKeys),
      Show(Of(cpu), "%.2f") + " us",
      bareCpu.empty()
          ? ""
          : "blocking echo given as many keys, 512 a write: " + Show(Of(bareCpu), "%.2f") + " us",
      "a flood on a real serial line, which a UART paces; a caller who sends one key, waits for "
      "its answer, then the next (each of those is answered whole)");
  Row("The same: bytes to the caller per byte of keys", "`exact` " + Show(Of(ratio), "%.1f"),
      "blocking echo: 1",
      "the same; `diff` output, which sends a few dozen bytes for the whole flood");
}

}  // namespace

int main(int argc, char** argv) {
  // The default of 119 s stays just under the menu's two-minute wait and still has both reopen
  // windows inside.
  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 119;
  const int keys = argc > 2 ? std::atoi(argv[2]) : 500;
  // The program paths are optional: an empty one leaves out its baseline, and in the case of
  // `echoBinary` the echo rows altogether.
  const std::string spinBinary = argc > 3 ? argv[3] : "";
  const std::string echoBinary = argc > 4 ? argv[4] : "";
  const int idleDoors = argc > 5 ? std::atoi(argv[5]) : 1000;
  const std::string sleeperBinary = argc > 6 ? argv[6] : "";
  constexpr int kRuns = 3;
  // Line buffering shows each row as soon as it is done, even when the output goes to a file or a
  // pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Every door takes at least its line's descriptor in this process, and a soft limit of 1024, a
  // common one, leaves little room beside 1000 doors. A process may raise its soft limit up to the
  // hard one without privilege.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  // BENCH_ONLY=echo,bytes runs only those parts (startup, echo, syscalls,
  // bytes, flood, memory, idle, many).
  const char* only = std::getenv("BENCH_ONLY");
  // A plain substring search, which works because no part's name occurs inside another's. Without
  // the variable every part is wanted.
  const auto Wanted = [only](const char* part) { return !only || std::strstr(only, part); };
  // An array and not a pointer to a literal: mkdtemp writes the directory's name over the X's.
  char templ[] = "/tmp/zelkvon-bench-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string config = Fixture(dir);
  bool ok = true;

  if (Wanted("startup")) StartupRows(dir, config, kRuns);
  // A failure here does not stop the parts after it; it is kept for the exit status.
  if (Wanted("echo") && !echoBinary.empty()) ok = EchoRows(dir, config, echoBinary, keys, kRuns);
  if (Wanted("syscalls")) SyscallRows(dir, config, echoBinary);
  if (Wanted("bytes")) BytesRows(dir, config, kRuns);
  if (Wanted("flood")) FloodRows(dir, config, echoBinary, kRuns);
  if (Wanted("memory")) MemoryRows(dir, kRuns);
  if (Wanted("idle")) IdleRows(dir, idleSeconds, spinBinary, kRuns);
  if (Wanted("many") && idleDoors > 0) ManyIdleRows(dir, idleDoors, idleSeconds, sleeperBinary);
  std::string cleanup = "rm -rf '" + dir + "'";
  // The removal stands first in the condition, so it runs whether or not the echo rows succeeded.
  // The status is 0 only if both went well.
  return std::system(cleanup.c_str()) == 0 && ok ? 0 : 1;
}
