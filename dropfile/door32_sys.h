// DOOR32.SYS: the eleven-line drop file that also hands the door the
// caller's line (a socket or a serial descriptor), read at start and
// written back with the minutes left.
#pragma once

#include "dropfile/drop_text.h"

// Its lines, as the reader takes them; the writer gives the file back as it
// was read but for the lines whose rows write one.
const TextFormat& Door32SysFormat();

void ReadDoor32Sys();
void WriteDoor32Sys();
