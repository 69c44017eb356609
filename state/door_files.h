// The files the door keeps in its directory, named from its stem.
#pragma once

#include <string>

// The top-ten score list: the stem and ".BUL".
std::string ScoreListName();
// The lock every node's door takes before it touches the list.
std::string ScoreLockName();
// The log every run-time error is appended to.
inline constexpr const char* kErrorLogName = "JAMBIK.ERR";
