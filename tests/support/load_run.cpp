/*
 * Runs many doors at once, each on its own line with a scripted caller, and gathers what went
 * wrong as texts in a LoadResult. RunLoad writes a directory per node and starts the doors, then
 * its pump reads the lines and moves each Caller one step through its states. The doors keep their
 * scores in one shared directory, so once they have exited the files there are checked against the
 * cash each caller saw on its own screen.
 */
#include "tests/support/load_run.h"

#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "tests/support/caller_terminal.h"
#include "tests/support/pty_door.h"
#include "tests/support/text.h"

namespace fs = std::filesystem;

namespace {

// Makes 52 lines, the count RunLoad expects back. It also rereads index 3 (the node), 9 (the name)
// and 18 (the minutes, "60"), so these must keep their places.
std::vector<std::string> DoorSys(int node, const std::string& name) {
  return {"COM1:",     "2400",
          "8",         std::to_string(node),
          "19200",     "N",
          "N",         "N",
          "N",         name,
          "LOADVILLE", "555-0000",
          "555-0001",  "PW" + std::to_string(node),
          "50",        "3",
          "12-21-94",  "3600",
          "60",        "GR",
          "24",        "N",
          "1",         "1",
          "12-31-99",  std::to_string(node),
          "Z",         "0",
          "0",         "0",
          "1024",      "01-01-70",
          "",          "",
          "SYSOP",     name,
          "00:00",     "N",
          "N",         "N",
          "7",         "0",
          "12-20-94",  "00:00",
          "00:00",     "9999",
          "0",         "0",
          "0",         "",
          "0",         "0"};
}

// From the scheduler's own count in nanoseconds: clock ticks of 10 ms
// could not see a door that waits as little as these do.
double CpuSeconds(pid_t pid) {
  // The first number in schedstat is the time spent on the CPU, and atof stops at the blank after
  // it: "2500000000 ..." gives 2.5.
  const std::string text = Slurp("/proc/" + std::to_string(pid) + "/schedstat");
  return std::atof(text.c_str()) / 1e9;
}

// One scripted caller: it reads what its door shows and answers.
struct Caller {
  // A call goes from kStarting to kAtMenu, then round kWagering, kPlaying and kAtMenu once per
  // hand, and leaves through kQuitting or, on a hang-up, straight to kDone.
  enum class State { kStarting, kAtMenu, kWagering, kPlaying, kQuitting, kDone };
  int node = 0;
  std::string name;
  int handsToPlay = 0;
  bool hangUp = false;
  std::unique_ptr<PtyDoor> door;
  // What the caller sees, judged by libvterm, not by the door's own painter.
  CallerTerminal terminal;
  size_t fed = 0;   // bytes of received() already fed to the terminal
  size_t scan = 0;  // where the next expected text is looked for
  State state = State::kStarting;
  bool holding = true;          // waits at the first menu until every caller is there
  bool holdBeforeQuit = false;  // and again after the last hand
  int cash = 200;
  int exitStatus = -2;

  // A match moves `scan` past itself, so a menu already answered cannot pass for the next one. A
  // miss leaves `scan` alone, so text split between two reads is found once the rest has come.
  bool Saw(std::string_view text) {
    const size_t at = door->received().find(text, scan);
    if (at == std::string::npos) return false;
    scan = at + text.size();
    return true;
  }

  void Feed() {
    const std::string& got = door->received();
    terminal.Feed(std::string_view(got).substr(fed));
    fed = got.size();
  }

  // The "Winnings:" value of the statistics panel, one byte per cell.
  int Winnings() const {
    // Trailing blanks are cut from the row, so it may end before index 67 (column 68); -1 then
    // says no value was shown.
    const std::string row = terminal.RowCp437(19);
    return row.size() > 67 ? std::atoi(row.c_str() + 67) : -1;
  }

  void Step() {
    // Comes before the state is looked at, so that Winnings reads a screen holding the same bytes
    // in which Saw finds the menu.
    Feed();
    switch (state) {
      case State::kStarting:
        if (Saw("uit Game: ")) state = State::kAtMenu;
        break;
      case State::kAtMenu:
        if (holding) break;
        if (handsToPlay > 0) {
          // Single keys, as the wager below: no Enter is sent.
          door->Send("B");
          state = State::kWagering;
        } else if (hangUp) {
          door->HangUp();
          // Done means the caller has nothing more to do; the door may still be running, and
          // RunLoad waits for its exit later.
          state = State::kDone;
        } else {
          door->Send("Q");
          state = State::kQuitting;
        }
        break;
      case State::kWagering:
        if (Saw("Amount of Wager:")) {
          door->Send("10");
          state = State::kPlaying;
        }
        break;
      case State::kPlaying:
        if (Saw("uit Game: ")) {
          --handsToPlay;
          cash = Winnings();
          state = State::kAtMenu;
          // Set again only after the last hand of a quitTogether run. With two hands to play, the
          // first return to the menu leaves 1 and plays on, the second leaves 0 and holds.
          holding = handsToPlay == 0 && holdBeforeQuit;
        }
        break;
      case State::kQuitting:
        if (Saw("Would you like to see the Top Ten List?")) {
          door->Send("n");
          state = State::kDone;
        }
        break;
      case State::kDone: break;
    }
  }
};

}  // namespace

LoadResult RunLoad(const LoadOptions& options) {
  LoadResult result;
  const double start = SteadySeconds();
  char templ[] = "/tmp/zelkvon-load-XXXXXX";
  // mkdtemp writes the name into its argument, hence the writable array.
  const fs::path dir = mkdtemp(templ);
  std::mt19937 random(options.seed);

  // Sized once: a Caller holds a CallerTerminal, which can be neither copied nor moved, so the
  // vector could not grow.
  std::vector<Caller> callers(static_cast<size_t>(options.doors));
  for (int i = 0; i < options.doors; ++i) {
    Caller& c = callers[static_cast<size_t>(i)];
    c.node = i + 1;
    c.name = "CALLER " + std::to_string(c.node);
    // One to three hands: a draw of 5 leaves remainder 2 and gives 3.
    c.handsToPlay = 1 + static_cast<int>(random() % 3);
    // With quitTogether the second draw is skipped, so one seed deals different hand counts in the
    // two modes.
    c.hangUp = !options.quitTogether && random() % 4 == 0;
    c.holdBeforeQuit = options.quitTogether;
    const fs::path nodeDir = dir / ("NODE" + std::to_string(c.node));
    fs::create_directories(nodeDir);
    // Both streams close at the end of each pass, so the files are complete before the next loop
    // starts a door.
    std::ofstream drop(nodeDir / "DOOR.SYS", std::ios::binary);
    for (const std::string& line : DoorSys(c.node, c.name)) drop << line << "\r\n";
    std::ofstream config(nodeDir / "ZELKVON.CFG", std::ios::binary);
    config << (nodeDir / "DOOR.SYS").string() << "\r\nLoad Board\r\nSam\r\nSysop\r\n";
  }
  // Every door starts before any caller plays: all nodes live at once.
  for (Caller& c : callers) {
    const fs::path nodeDir = dir / ("NODE" + std::to_string(c.node));
    c.door = std::make_unique<PtyDoor>(PtyDoor::For(dir, (nodeDir / "ZELKVON.CFG").string()));
  }

  auto pump = [&](double seconds) {
    // Rebuilt on every call, since a line's descriptor may have become negative since the last
    // one.
    std::vector<pollfd> fds;
    for (Caller& c : callers) {
      if (c.door->LineFd() >= 0) fds.push_back({c.door->LineFd(), POLLIN, 0});
    }
    // Returns as soon as one line has something, so `seconds` is the longest wait, not a fixed
    // pause.
    poll(fds.data(), fds.size(), static_cast<int>(seconds * 1000));
    for (Caller& c : callers) {
      if (c.door->LineFd() >= 0) c.door->Drain();
      // Steps even when the line is closed, because bytes received earlier may still hold the text
      // waited for.
      c.Step();
    }
  };

  // All at the menu: their CPU together while they wait.
  while (SteadySeconds() - start < options.limitSeconds &&
         std::any_of(callers.begin(), callers.end(),
                     [](const Caller& c) { return c.state != Caller::State::kAtMenu; })) {
    pump(0.05);
  }
  if (SteadySeconds() - start >= options.limitSeconds)
    result.problems.push_back("not every door reached its menu");
  // Taken once the menus are up, to keep start-up work out of the idle figure.
  double cpuBefore = 0;
  for (Caller& c : callers) cpuBefore += CpuSeconds(c.door->pid());
  const double idleStart = SteadySeconds();
  while (SteadySeconds() - idleStart < options.idleMeasureSeconds) pump(0.2);
  double cpuAfter = 0;
  for (Caller& c : callers) cpuAfter += CpuSeconds(c.door->pid());
  // The sum over all doors as a share of one processor: 0.1 s used in 5 s gives 2. The elapsed
  // time is measured, as the last pump may overrun the interval.
  result.menuCpuPercent = (cpuAfter - cpuBefore) / (SteadySeconds() - idleStart) * 100;

  for (Caller& c : callers) c.holding = false;
  double quitAt = 0;
  if (options.quitTogether) {
    const auto readyToQuit = [](const Caller& c) {
      return c.state == Caller::State::kAtMenu && c.handsToPlay == 0 && c.holding;
    };
    while (SteadySeconds() - start < options.limitSeconds &&
           !std::all_of(callers.begin(), callers.end(), readyToQuit)) {
      pump(0.05);
    }
    // The clock starts just before the callers are let go and is read after the last WaitExit, so
    // quitSeconds covers the doors' whole exit.
    quitAt = SteadySeconds();
    for (Caller& c : callers) c.holding = false;
  }
  while (SteadySeconds() - start < options.limitSeconds &&
         std::any_of(callers.begin(), callers.end(),
                     [](const Caller& c) { return c.state != Caller::State::kDone; })) {
    pump(0.05);
  }
  for (Caller& c : callers) {
    // Each door gets at least one second, even when the limit is used up: with 0.3 s left it still
    // waits up to 1.0.
    c.exitStatus =
        c.door->WaitExit(std::max(1.0, options.limitSeconds - (SteadySeconds() - start)));
    if (c.exitStatus != 0) {
      result.problems.push_back(c.name + " ended with " + std::to_string(c.exitStatus) +
                                " in state " + std::to_string(static_cast<int>(c.state)));
    }
    (c.hangUp ? result.hungUp : result.quit) += 1;
  }
  if (options.quitTogether) result.quitSeconds = SteadySeconds() - quitAt;

  // Every drop file came back whole, for its own caller.
  for (const Caller& c : callers) {
    const auto lines = CrLfLines(Slurp(dir / ("NODE" + std::to_string(c.node)) / "DOOR.SYS"));
    // The minutes may have dropped by one during the call; any other value is reported.
    if (lines.size() != 52 || lines[9] != c.name || lines[3] != std::to_string(c.node) ||
        (lines[18] != "60" && lines[18] != "59")) {
      result.problems.push_back(c.name + ": drop file not written back correctly");
    }
  }

  // The list holds exactly the best ten of the calls that quit.
  std::vector<std::pair<int, std::string>> expected;
  for (const Caller& c : callers) {
    if (!c.hangUp) expected.emplace_back(c.cash, c.name);
  }
  // Best first; only the scores decide the order.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  const auto list = CrLfLines(Slurp(dir / "ZELKVON.BUL"));
  const auto plain = CrLfLines(Slurp(dir / "ZELKVON.BLT"));
  const auto colour = CrLfLines(Slurp(dir / "ZELKVONG.BLT"));
  // The list has one line before its ten entries; the bulletins have three before theirs and one
  // after.
  if (list.size() != 11 || plain.size() != 14 || colour.size() != 14) {
    result.problems.push_back("the score list or a bulletin is not whole");
  } else {
    std::map<std::string, int> cashOf;
    for (const Caller& c : callers) cashOf[c.name] = c.cash;
    for (size_t i = 0; i < 10; ++i) {
      const std::string& entry = list[i + 1];
      // An entry is score, comma, name: "210,CALLER 4" gives 210 and CALLER 4.
      const size_t comma = entry.find(',');
      const int score = std::atoi(entry.c_str());
      const std::string name = comma == std::string::npos ? "" : entry.substr(comma + 1);
      // With fewer than ten callers who quit, the remaining places must score 0.
      const int want = i < expected.size() ? expected[i].first : 0;
      if (score != want) {
        result.problems.push_back("entry " + std::to_string(i + 1) + " is " + entry + ", wanted " +
                                  std::to_string(want));
      }
      // The name is checked through its cash, not its place, because callers with equal scores may
      // be listed in either order.
      if (i < expected.size() && cashOf[name] != score) {
        result.problems.push_back("entry " + entry + " does not match that caller's cash");
      }
      if (plain[i + 3].find(name) == std::string::npos ||
          colour[i + 3].find(name) == std::string::npos) {
        result.problems.push_back("the bulletins do not match the list at entry " +
                                  std::to_string(i + 1));
      }
    }
  }
  if (fs::exists(dir / "JAMBIK.ERR")) {
    result.problems.push_back("the error log holds: " + Slurp(dir / "JAMBIK.ERR"));
  }
  // Comes before remove_all, so that no door still uses the directory when it goes.
  callers.clear();  // no door process is left behind
  fs::remove_all(dir);
  result.seconds = SteadySeconds() - start;
  return result;
}
