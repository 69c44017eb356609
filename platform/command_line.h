// The program's argument text, as the door was started with it.
#pragma once

#include <string>

void SetCommandLine(std::string text);
const std::string& CommandLine();
