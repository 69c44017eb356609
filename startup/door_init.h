// Start-up: the configuration, the drop file, the events, the port.
#pragma once

// Reads the configuration named on the command line and the drop file it
// names, arms the traps, the tick and the carrier-lost event, opens the
// port unless the call is local, and clears both screens. The configuration
// file stays open as file number 1.
void DoorInit();
// The steps of DoorInit that `zelkvon --check` takes as a call would.
// The four configuration lines, from the file the command line names.
void ReadConfiguration();
// The drop file, by the reader its name selects; a name that selects none
// ends the program with the configuration error.
void ReadDropFile();
// startMinutes and lastActivityTimer from the clock.
void NoteStartTime();
// Raises the run-time error that the end of the call would meet taking the
// score list's lock and replacing the list, or writing the drop file back.
void CheckDoorDirectoryWritable();
void CheckDropFileWritable();
// Asks the caller's terminal for its cursor position; an answer means ANSI.
void DetectAnsi();
