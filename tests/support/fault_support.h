// Test support for the built door under faults: the settings a terminal is
// left with, the processes a door leaves behind, what a directory holds, and
// the two terminals of a running door watched until something shows.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/pty_door.h"
#include "tests/support/sysop_support.h"

// The settings of a new pseudo-terminal: what the door found on its line
// and its terminal, and must have put back when it released them.
termios FreshPtyTermios();
// Flags, speeds and control characters as one text, so two settings compare
// with EXPECT_EQ and a difference reads in the message.
std::string TermiosText(const termios& t);

// Holds the terminal side of a pseudo-terminal open (from its master), so
// its settings can still be read once the door that used it has ended.
class SlaveSide {
 public:
  explicit SlaveSide(int master);
  ~SlaveSide();
  SlaveSide(const SlaveSide&) = delete;
  SlaveSide& operator=(const SlaveSide&) = delete;
  // TermiosText of the current settings; "unreadable" when they are not.
  std::string Settings() const;

 private:
  int fd_ = -1;
};

// True once some process waits in the kernel for a lock on `lockFile` (the
// kernel's table of locks shows waiters with "->").
bool SomeoneWaitsForLock(const std::string& lockFile);

// Processes still running (zombies have ended) whose parent or process group
// is `pid`.
std::vector<pid_t> ProcessesOf(pid_t pid);
// True while `pid` runs; a zombie has ended.
bool Running(pid_t pid);
// The state letter of `pid` as the system shows it ("R", "S", "T", "Z" ...),
// "gone" when there is no such process; for failure messages.
std::string ProcessState(pid_t pid);
// The process number a script wrote into `path`; 0 when there is none.
pid_t PidInFile(const std::string& path);

// The names in a directory.
std::set<std::string> Entries(const std::string& dir);

// True when `line` is an error-log line of the door's error report for
// run-time error `number`: "Jambik: ERROR # ", the number, " in Line", the
// line number, " ON " date, " AT " time.
bool IsErrorReportLine(const std::string& line, int number);

// The caller's line and the sysop's terminal of a running door, read until
// something shows; the sysop's terminal rebuilt as rows of text.
class DoorScreens {
 public:
  explicit DoorScreens(PtyDoor& run) : run_(run) {}
  bool Until(const std::function<bool()>& shown, double seconds = 10);
  // Some row of the sysop's terminal holds `text`.
  bool SysopShows(const std::string& text, double seconds = 10);
  bool SysopRowHas(int row, const std::string& text) const;
  // Reads what is still waiting on both lines (after the door ended).
  void Drain();
  std::string SysopDump() const;

 private:
  void Feed();

  PtyDoor& run_;
  SysopTerminal sysop_;
  size_t fed_ = 0;
};
