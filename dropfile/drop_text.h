// What the text drop files share: reading their lines, the end for a file
// too short to be one, writing their lines back, and the value forms.
#pragma once

#include <deque>
#include <string>
#include <vector>

// Opens the drop file; when it holds fewer than 12 bytes, rings the local
// bell, shows "Error reading " and the path (in bright red when `red`),
// waits `pauseSeconds` and ends the program. Otherwise reads `count` lines
// (run-time error 62 when the file has fewer) and closes it.
std::vector<std::string> ReadDropLines(size_t count, int pauseSeconds, bool red);
// The same, a line at a time: each line is read when it is first asked
// for, so a reader converts every line before it reads the next one (a
// bad number early in a short file is the overflow, not the short file).
class DropLineReader {
 public:
  DropLineReader(int pauseSeconds, bool red);
  ~DropLineReader();
  DropLineReader(const DropLineReader&) = delete;
  DropLineReader& operator=(const DropLineReader&) = delete;
  // Line n (from 1); run-time error 62 past the end of the file.
  const std::string& operator()(int n);

 private:
  int file_ = 0;
  std::deque<std::string> lines_;  // references to its lines stay good
};
// Writes the lines, each with CR LF, over the drop file.
void WriteDropLines(const std::vector<std::string>& lines);
// The shared "Error reading " end of every reader. Never returns.
[[noreturn]] void DropFileUnreadable(int pauseSeconds, bool red);

// "Y" when a toggle flag is on (-1), "N" otherwise.
std::string ToggleYN(int flag);
// "Y" when a marker flag is 1, "N" otherwise.
std::string MarkerYN(int flag);
