#pragma once

void ReadPcboardSys();
void WritePcboardSys();
