// Start-up: the configuration, the drop file, the events, the port.
#pragma once

// Reads the configuration named on the command line and the drop file it
// names, arms the traps, the tick and the carrier-lost event, opens the
// port unless the call is local, and clears both screens. The configuration
// file stays open as file number 1.
void DoorInit();
// Asks the caller's terminal for its cursor position; an answer means ANSI.
void DetectAnsi();
