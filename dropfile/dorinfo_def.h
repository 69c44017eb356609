#pragma once

void ReadDorinfo();
void WriteDorinfo();
