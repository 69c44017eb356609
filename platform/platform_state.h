// What the platform's procedures keep between one call of theirs and the
// next, in one value: the error trap, what the failing step was doing, the
// command line and the open files. The call owns it (main, or a test's
// harness) and puts it in place before anything runs; a new call starts
// from a new value.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/safe_file.h"

inline constexpr int kMaxFiles = 255;

// One numbered file of the file service.
struct OpenFile {
  FileMode mode = FileMode::kInput;
  std::string name;         // the file as the door named it
  std::string target;       // the file the name resolved to
  Replacement replacement;  // where an output's new contents go at close
  std::string data;         // input contents, or the new contents of an output
  size_t pos = 0;           // next byte of an input
  size_t end = 0;           // logical end of an input (a Ctrl-Z ends text)
  int fd = -1;
  long recordLength = 128;
  long linesRead = 0;  // of an input, for the sysop's message when it ends early
  std::string role;    // what the file is to the door, as its opener said
};

struct PlatformState {
  // The error trap (errors.h).
  ErrorHandler errorHandler = nullptr;
  int lastError = 0;
  // What failed (error_detail.h): what a failing call noted for the raise
  // that follows, the role of the files the step under way opens, and the
  // step itself.
  ErrorDetail noted;
  std::string role;
  ErrorDetail step;
  // Names the door upper-cased, as the sysop wrote them (error_detail.h):
  // the upper-case form and the written one.
  std::vector<std::pair<std::string, std::string>> spellings;
  // The program's argument text (command_line.h).
  std::string commandLine;
  // The file service's numbered files, 1..kMaxFiles (files.h).
  std::array<std::optional<OpenFile>, kMaxFiles + 1> files;
};

// The value the platform's procedures work on.
PlatformState& CurrentPlatform();
// The same, or nullptr when no call has put one in place (a driver used on
// its own, as its tests do).
PlatformState* InstalledPlatform();
// Makes `state` that value (nullptr: none) until another is installed.
void InstallPlatform(PlatformState* state);
