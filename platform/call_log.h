// The call log ZELKVON.LOG: one line per event of a call (who came in, from
// where, on which node, how it ended), appended to the file in a door
// directory and sent to the machine's syslog when it has one.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The name of the log in a door directory.
inline constexpr std::string_view kCallLogName = "ZELKVON.LOG";

// `text` with every control byte (C0, DEL and C1) as "?": a name or a file's
// contents never reaches a terminal that shows the log as a command.
std::string PrintableLine(std::string_view text);

// Appends "YYYY-MM-DD HH:MM:SS text" and a line end to ZELKVON.LOG in
// `directory`, in one write, the text made printable. The log is opened
// without following a link and never blocks on a FIFO; one made here is
// readable by the door's user and group only (0640). Then the same text
// goes to syslog (ident zelkvon) when `syslogSocket` is a socket: the C
// library's syslog always sends to /dev/log, so that is the default; a test
// points it elsewhere to see syslog left alone. 0, or the errno value of
// the file's failure (syslog is not waited for).
int AppendCallLog(const std::string& directory, std::string_view text, std::time_t when,
                  const char* syslogSocket = "/dev/log");
