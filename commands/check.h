// `zelkvon --check CONFIG`: a node's setup as a call would find it, without
// a caller. Nothing is opened on the line, nothing written, nothing logged.
#pragma once

#include <string>
#include <vector>

// One line per check, "ok", "warn" or "FAIL" first; the result is the exit
// status: 0 when a call would start and run to its end, 1 otherwise. A
// server's settings (a file with a [server] section) are checked as the
// server reads them, with the door directory they name.
int CheckNode(const std::string& config, std::vector<std::string>& lines);
