/*
 * Both functions work on the string held in the current platform state.
 */
#include "platform/command_line.h"

#include "platform/platform_state.h"

void SetCommandLine(std::string text) { CurrentPlatform().commandLine = std::move(text); }

const std::string& CommandLine() { return CurrentPlatform().commandLine; }
