// Gives the board its drop file back in the format that was read.
#pragma once

void PutSys();
