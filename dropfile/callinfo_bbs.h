// CALLINFO.BBS: the 30-line text drop file, read at start and written back.
#pragma once

void ReadCallinfo();
void WriteCallinfo();
