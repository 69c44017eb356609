#include "platform/command_line.h"

namespace {
std::string commandLine;
}

void SetCommandLine(std::string text) { commandLine = std::move(text); }

const std::string& CommandLine() { return commandLine; }
