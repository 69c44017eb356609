// The attaching side of the console socket, run as `zelkvon --console`.
#pragma once

#include <string>

// Attaches this terminal to the console of the door started with `config`
// until Ctrl-] or the door's end. The program's exit status: 0 after a
// detach or the door's end, 1 when no door runs for it or it refused.
int AttachConsole(const std::string& config);
// Lists the doors running in the current directory (node, caller, time
// left), or says there are none (status 1).
int ListConsoles();
