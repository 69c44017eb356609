// DOOR32.SYS: the eleven-line drop file that also hands the door the
// caller's line (a socket or a serial descriptor), read at start and
// written back with the minutes left.
#pragma once

void ReadDoor32Sys();
void WriteDoor32Sys();
