// `zelkvon --serve SETTINGS`: the door game server. It listens for boards
// over RLogin and for guests over telnet, and starts one door process per
// call on a node of its own, in the foreground until SIGTERM.
#pragma once

#include <string>

// Runs the server: 0 after an orderly stop (SIGTERM or SIGINT: the
// listeners closed, every call ended by the door's own hang-up path within
// 10 s), 2 on a settings error, 1 when a listener cannot be opened. SIGHUP
// rereads the boards. Every event is a line on standard error and in the
// door directory's call log.
int RunServer(const std::string& settingsPath);
