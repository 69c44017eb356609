// What the text drop files share: reading their lines, the end for a file
// too short to be one, writing their lines back, and the value forms.
#pragma once

#include <string>
#include <vector>

// Opens the drop file; when it holds fewer than 12 bytes, rings the local
// bell, shows "Error reading " and the path (in bright red when `red`),
// waits `pauseSeconds` and ends the program. Otherwise reads `count` lines
// (run-time error 62 when the file has fewer) and closes it.
std::vector<std::string> ReadDropLines(size_t count, int pauseSeconds, bool red);
// Writes the lines, each with CR LF, over the drop file.
void WriteDropLines(const std::vector<std::string>& lines);
// The shared "Error reading " end of every reader. Never returns.
[[noreturn]] void DropFileUnreadable(int pauseSeconds, bool red);

// "Y" when a toggle flag is on (-1), "N" otherwise.
std::string ToggleYN(int flag);
// "Y" when a marker flag is 1, "N" otherwise.
std::string MarkerYN(int flag);
