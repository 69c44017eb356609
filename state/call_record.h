// This call's lines in the call log ZELKVON.LOG (and syslog where the
// machine has one): each names the node and, once the drop file told it,
// the caller. JAMBIK.ERR keeps its own lines as ever.
#pragma once

#include <string>

// "node 1 (/bbs/NODE1.CFG), caller JOHN SMITH: text", or before the drop
// file is read "node /bbs/NODE1.CFG: text", appended to the door
// directory's log. A log that cannot be written is no run-time error: the
// call goes on.
void CallLog(const std::string& text);

// The call has begun: its line, the caller's character set and minutes.
void LogCallStart();
// The call ends as `door.callEnding` says, with the minutes left, the cash
// and the place on the list.
void LogCallEnd();
