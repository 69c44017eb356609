// The door's program entry on Linux: the real services, then the game.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "game/zelkvon.h"
#include "platform/command_line.h"
#include "platform/console_client.h"
#include "platform/console_server.h"
#include "platform/console_socket.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/linux_services.h"
#include "platform/signals.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/port.h"
#include "runtime/reset.h"

namespace {
// The local console is headless when the door's own standard input and
// output carry the caller.
bool CallerOnStdio() {
  for (int port = 1; port <= 4; ++port) {
    if (LinuxSerialPort::UsesStdio(port)) return true;
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  // `--console` attaches this terminal to a running door, or lists them.
  if (argc >= 2 && std::string_view(argv[1]) == "--console") {
    return argc == 2 ? ListConsoles() : AttachConsole(argv[2]);
  }
  std::string arguments;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments += ' ';
    arguments += argv[i];
  }
  SetCommandLine(arguments);
  InstallSignalHandlers();

  LinuxClock clock;
  LinuxSerialPort port;
  LinuxConsole console(!CallerOnStdio());
  // Every door publishes its console, for a terminal to attach to.
  ConsoleServer consoleServer(ConsoleSocketDir(geteuid()), geteuid());
  const size_t first = arguments.find_first_not_of(" \t");
  const size_t last = arguments.find_last_not_of(" \t");
  if (first != std::string::npos &&
      consoleServer.Publish(arguments.substr(first, last - first + 1))) {
    console.Serve(&consoleServer);
  }
  LinuxShell shell(console, port);
  LinuxWaiter waiter(clock, console, port);
  InstallHost({&clock, &port, &console, &shell, &waiter});
  ResetPlatform();
  // Slow lines: only what changed on the caller's screen is sent.
  if (const char* output = std::getenv("ZELKVON_OUTPUT"); output && std::string(output) == "diff") {
    PortDiffOutput(true);
  }
  try {
    ZelkvonMain();
  } catch (const ProgramEnded& end) {
    ReportUnreportedError(end);
  }
  PortSync();
  RefreshConsole();
  consoleServer.Withdraw("The door has ended the call.");
  console.Serve(nullptr);
  FileAbandonAll();
  console.Detach();
  port.Release();
  return 0;
}
