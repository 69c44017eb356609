// DORINFOx.DEF: the 12-line text drop file (x names the node), read at
// start and written back.
#pragma once

void ReadDorinfo();
void WriteDorinfo();
