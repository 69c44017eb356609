// The door's program entry on Linux: the real services, then the game.
#include <cstdlib>
#include <string>

#include "game/zelkvon.h"
#include "platform/command_line.h"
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
  FileAbandonAll();
  console.Detach();
  port.Release();
  return 0;
}
