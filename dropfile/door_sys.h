// DOOR.SYS: the 52-line text drop file, read at start and written back.
#pragma once

void ReadDoorSys();
void WriteDoorSys();
