// DORINFOx.DEF: the 12-line text drop file (x names the node), read at
// start and written back.
#pragma once

#include "dropfile/drop_text.h"

// Its lines, as both the reader and the writer take them.
const TextFormat& DorinfoFormat();

void ReadDorinfo();
void WriteDorinfo();
