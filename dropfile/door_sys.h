// DOOR.SYS: the 52-line text drop file, read at start and written back.
#pragma once

#include "dropfile/drop_text.h"

// Its lines, as both the reader and the writer take them.
const TextFormat& DoorSysFormat();

void ReadDoorSys();
void WriteDoorSys();
