// The door's command line: a configuration file for a call, or one of the
// sysop's options.
#pragma once

#include <string>
#include <vector>

enum class Command {
  kCall,         // play with the caller the configuration's drop file names
  kHelp,         // print the usage
  kVersion,      // print the name and version
  kCheck,        // check a node's setup without a caller
  kScores,       // print a door directory's top-ten list
  kResetScores,  // empty a door directory's top-ten list
  kConsole,      // attach this terminal to a running door's console, or list them
  kServe,        // run the door game server on a settings file
  kUsageError,   // a bad command line: `problem` says what is wrong
};

struct CommandOptions {
  Command command = Command::kCall;
  std::string config;     // kCall, kCheck, kConsole ("" lists): the configuration file;
                          // kServe: the server's settings
  std::string directory;  // kScores and kResetScores: the door directory
  std::string problem;    // kUsageError
};

// `args` without the program's own name. The arguments that are not
// options are one configuration path, joined by blanks and trimmed as the
// door always took its whole argument text; anything else that starts with
// "-" is an option, and one the door does not know is a usage error. "--"
// ends the options, for a configuration whose name starts with "-".
CommandOptions ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints, ending with a line break.
std::string UsageText();
// The text --version prints, ending with a line break.
std::string VersionText();
