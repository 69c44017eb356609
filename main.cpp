// The door's program entry on Linux: the command line, then the real
// services and the game, or one of the sysop's commands.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "commands/check.h"
#include "commands/console_client.h"
#include "commands/options.h"
#include "commands/scores.h"
#include "commands/settings.h"
#include "console/console_server.h"
#include "console/console_socket.h"
#include "game/zelkvon.h"
#include "platform/call_log.h"
#include "platform/command_line.h"
#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/linux_services.h"
#include "platform/node_lock.h"
#include "platform/signals.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/port.h"
#include "runtime/program.h"
#include "runtime/runtime_state.h"
#include "server/door_server.h"
#include "state/door_state.h"

namespace {

// The local console is headless when the door's own standard input and
// output carry the caller.
bool CallerOnStdio() {
  for (int port = 1; port <= 4; ++port) {
    if (LinuxSerialPort::UsesStdio(port)) return true;
  }
  return false;
}

// A line for the sysop's terminal. Names in it come from drop files and
// directories: a control byte among them goes out as "?", never as a
// command to the terminal. A bulletin line may hold its own CR LF.
void Print(FILE* to, const std::string& line) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
    text += byte == '\n' || (byte >= 0x20 && byte < 0x7f) || byte > 0x9f ? line[i] : '?';
  }
  std::fputs(text.c_str(), to);
  std::fputc('\n', to);
}

// Under inetd one socket is standard input, output and error at once: what
// is meant for the board's log would reach the caller instead.
bool StandardErrorIsCallerLine() {
  struct stat error {};
  if (fstat(STDERR_FILENO, &error) != 0) return false;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat line {};
    if (fstat(fd, &line) == 0 && line.st_dev == error.st_dev && line.st_ino == error.st_ino) {
      return true;
    }
  }
  return false;
}

// What stopped the door, for a board that keeps the door's standard error
// when the door has no terminal of its own to show it on.
void TellStandardError(const ProgramEnded& end) {
  if (end.status == kExitCallEnded) return;
  if (CallerOnStdio() && StandardErrorIsCallerLine()) return;
  if (!end.notice.empty()) Print(stderr, end.notice);
}

// One door on a node configuration at a time: a second one refuses before
// its caller waits, says which door holds the node, and logs the refusal.
bool RefusedForNodeInUse(const std::string& config, NodeLock& lock) {
  pid_t holder = 0;
  std::string problem;
  if (ClaimNodeLock(ResolvePath(config), lock, holder, problem) != NodeClaim::kInUse) return false;
  const std::string shown = AbsolutePath(ResolvePath(config));
  const std::string by =
      holder > 0 ? "the door running as process " + std::to_string(holder) : "another door";
  AppendCallLog(".", "node " + shown + ": a second door refused: " + by + " holds it",
                std::time(nullptr));
  if (!(CallerOnStdio() && StandardErrorIsCallerLine())) {
    Print(stderr, "zelkvon: node configuration " + shown + " is in use by " + by +
                      "; this door does not start");
  }
  return true;
}

int RunCall(const std::string& config, std::vector<HandedDown> handedDown) {
  NodeLock nodeLock;
  if (RefusedForNodeInUse(config, nodeLock)) return kExitRunTimeError;
  InstallSignalHandlers();

  LinuxClock clock;
  LinuxSerialPort port;
  port.TrustHandedDown(std::move(handedDown));
  LinuxConsole console(!CallerOnStdio());
  const bool ownTerminal = console.Attached();
  // Every door publishes its console, for a terminal to attach to; one
  // that cannot says so and runs on without it.
  ConsoleServer consoleServer(PublishDirs(), geteuid());
  if (consoleServer.Publish(config)) {
    console.Serve(&consoleServer);
  } else {
    door.consoleRefusal = consoleServer.Refusal();
    if (!(CallerOnStdio() && StandardErrorIsCallerLine())) {
      Print(stderr, "zelkvon: console not published: " + door.consoleRefusal +
                        "; the door runs without one");
    }
  }
  LinuxShell shell(console, port);
  LinuxWaiter waiter(clock, console, port);
  RuntimeState runtime;
  runtime.host = {&clock, &port, &console, &shell, &waiter, "/dev/log"};
  InstallRuntime(&runtime);
  SetCommandLine(config);
  // Slow lines: only what changed on the caller's screen is sent.
  if (const char* output = std::getenv("ZELKVON_OUTPUT"); output && std::string(output) == "diff") {
    PortDiffOutput(true);
  }
  ProgramEnded ending;
  try {
    ending = RunProgram(ZelkvonMain).value_or(ProgramEnded{});
  } catch (...) {
    // Nothing should get here; if something does, the sysop's terminal and
    // the caller's line are given back before the door goes.
    FileAbandonAll();
    consoleServer.Withdraw("The door has ended the call.");
    console.Detach();
    port.Release();
    std::fputs("zelkvon: internal error\n", stderr);
    return kExitRunTimeError;
  }
  PortSync();
  RefreshConsole();
  consoleServer.Withdraw("The door has ended the call.");
  console.Serve(nullptr);
  FileAbandonAll();
  console.Detach();
  port.Release();
  if (!ownTerminal) TellStandardError(ending);
  return ending.status;
}

// The sysop's commands wait for nobody: a pause meant for a caller's eyes
// passes at once.
class NoWaitClock : public Clock {
 public:
  LocalTime Now() override { return real_.Now(); }
  double Monotonic() override { return real_.Monotonic() + skipped_; }
  void Skip(double seconds) { skipped_ += seconds; }

 private:
  LinuxClock real_;
  double skipped_ = 0;
};

class NoWaiter : public Waiter {
 public:
  explicit NoWaiter(NoWaitClock& clock) : clock_(clock) {}
  void WaitForInput(double seconds) override { clock_.Skip(seconds); }
  void Sleep(double seconds) override { clock_.Skip(seconds); }

 private:
  NoWaitClock& clock_;
};

int RunSysopCommand(const CommandOptions& options) {
  NoWaitClock clock;
  LinuxSerialPort port;  // never opened: a check opens nothing on the line
  LinuxConsole console(false);
  NoWaiter waiter(clock);
  RuntimeState runtime;
  runtime.host = {&clock, &port, &console, nullptr, &waiter};
  InstallRuntime(&runtime);

  std::vector<std::string> lines;
  std::string problem;
  int status = kExitCallEnded;
  if (options.command == Command::kCheck) {
    status = CheckNode(options.config, lines);
  } else if (chdir(options.directory.c_str()) != 0) {
    problem = "cannot enter door directory " + options.directory + ": " + std::strerror(errno);
    status = kExitRunTimeError;
  } else if (options.command == Command::kScores) {
    status = PrintScores(lines, problem);
  } else {
    status = ResetScores(lines, problem);
  }
  for (const std::string& line : lines) Print(stdout, line);
  if (!problem.empty()) Print(stderr, "zelkvon: " + problem);
  FileAbandonAll();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the door opens anything: only these can be a line the board handed down.
  std::vector<HandedDown> handedDown = InheritedDescriptors();
  const CommandOptions options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.command) {
    case Command::kHelp: std::fputs(UsageText().c_str(), stdout); return kExitCallEnded;
    case Command::kVersion: std::fputs(VersionText().c_str(), stdout); return kExitCallEnded;
    case Command::kUsageError:
      Print(stderr, "zelkvon: " + options.problem);
      Print(stderr, "Try 'zelkvon --help' for the usage.");
      return kExitConfigurationError;
    case Command::kCall: {
      // The settings file before anything of the call: a bad one stops the
      // door as a bad configuration does.
      std::vector<std::string> applied;
      std::string problem;
      if (!ApplySettingsFile(".", applied, problem)) {
        AppendCallLog(
            ".",
            "node " + AbsolutePath(ResolvePath(options.config)) + ": settings error: " + problem,
            std::time(nullptr));
        Print(stderr, "zelkvon: " + problem);
        return kExitConfigurationError;
      }
      return RunCall(options.config, std::move(handedDown));
    }
    case Command::kServe: return RunServer(options.config);
    case Command::kConsole:
      return options.config.empty() ? ListConsoles() : AttachConsole(options.config);
    case Command::kCheck:
    case Command::kScores:
    case Command::kResetScores: return RunSysopCommand(options);
  }
  return kExitConfigurationError;
}
