#pragma once

void ReadCallinfo();
void WriteCallinfo();
