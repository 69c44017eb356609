// PCBOARD.SYS: one 128-byte record, read at start with PCBOARD.DAT and the
// caller's 400-byte record in the board's user file; the record is written
// back with the caller's time and the sysop's toggles.
#pragma once

void ReadPcboardSys();
void WritePcboardSys();
