// The files the door keeps in its directory, named from its stem.
#pragma once

#include <string>

#include "platform/file_lock.h"

// The top-ten score list: the stem and ".BUL".
std::string ScoreListName();
// The lock every node's door takes before it touches the list.
std::string ScoreLockName();
// That lock opened (and tried once), a "lock file" to the sysop's line
// about a failure.
FileLock ScoreLock();
// The log every run-time error is appended to.
inline constexpr const char* kErrorLogName = "JAMBIK.ERR";
