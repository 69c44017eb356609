// The sysop's line about a failure, naming the file and what was done to it:
// "zelkvon: cannot open drop file /bbs/node1/DOOR.SYS: No such file or
// directory". Shown on the local screen below the error's own message (and
// on standard error when the door has no terminal); never logged.
#pragma once

#include <string>
#include <string_view>

// The line for the run-time error being reported; "" when nothing is known
// of what failed.
std::string ErrorNotice(int errorNumber);
// What a file is to the door ("drop file", "score list" ... or "file").
std::string FileRole(std::string_view path);
// Shows a notice on the local screen and keeps it in `door.errorNotice`;
// an empty one shows nothing.
void ShowErrorNotice(const std::string& notice);
