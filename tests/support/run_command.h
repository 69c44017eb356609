// Runs a program to its end as a sysop would from a shell: its standard
// input empty, its standard output and error collected apart.
#pragma once

#include <string>
#include <vector>

struct CommandRun {
  int status = -1;  // the exit status; 128 + the signal when one ended it
  std::string out;
  std::string err;
};

struct Invocation {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string dir;                // working directory; "" keeps the tests' one
  std::vector<std::string> env;   // NAME=value entries added to the tests' own
  // Run as nobody (uid and gid 65534) when the tests run as root, so that
  // permission bits bind the program.
  bool unprivileged = false;
  double timeoutSeconds = 60;  // then it is killed and the status is -1
};

CommandRun RunCommand(const Invocation& invocation);
// The built door with these arguments, in `dir`.
CommandRun RunDoor(const std::vector<std::string>& args, const std::string& dir,
                   bool unprivileged = false);
