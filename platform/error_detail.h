// What a failed step was doing, for the sysop who has to mend it: the
// operation, what the file is to the door, the file and the system's
// reason. The error report shows it beside the run-time error's message;
// it never goes into the error log, whose lines stay as they always were.
#pragma once

#include <string>
#include <string_view>

struct ErrorDetail {
  std::string operation;  // "open", "read", "write", "lock", "delete", "append to"
  std::string path;       // the file as the door named it
  std::string resolved;   // the file that name led to on disk, in full
  std::string reason;     // the system's words, or the door's own
  std::string role;       // "drop file", "score list" ...: as the caller said
};

struct RunTimeError;

// Raises run-time error `number`, recording what failed on the file; the
// role is the one of the step under way unless `detail` names one.
[[noreturn]] void RaiseFileError(int number, ErrorDetail detail);
// The same with the errno of the failed call as its reason.
[[noreturn]] void RaiseFileError(int number, std::string_view operation, std::string_view path,
                                 std::string_view resolved, int err);

// Records what failed for an error its caller raises next (a driver that
// answers false, where the layer above raises).
void NoteErrorDetail(std::string_view operation, std::string_view path, int err);
// The same with the reason in words, for a failure that has no errno.
void NoteErrorDetail(std::string_view operation, std::string_view path, std::string_view reason);

// What the steps in its scope work on, said by the caller that knows: the
// role a file opened or locked there has to the door ("drop file", "score
// list" ...), and for a step whose errors carry no file of their own (a
// number out of range while the drop file is read) the operation and the
// file as well. The context before comes back when it goes out of scope.
class ErrorContext {
 public:
  explicit ErrorContext(std::string_view role);
  ErrorContext(std::string_view role, std::string_view operation, std::string_view path,
               std::string_view resolved);
  ~ErrorContext();
  ErrorContext(const ErrorContext&) = delete;
  ErrorContext& operator=(const ErrorContext&) = delete;

 private:
  std::string outerRole_;
  ErrorDetail outerStep_;
};
// The role of the files the step under way opens ("file" when no caller said).
std::string ErrorRole();

// The sysop's line about what failed: "zelkvon: cannot open drop file
// /bbs/node1/DOOR.SYS: No such file or directory"; "" when the error
// carries nothing of what failed.
std::string ErrorNotice(const RunTimeError& error);
// The line a report of the error leaves: its notice, else the run-time
// message and the number.
std::string ReportNotice(const RunTimeError& error);
// The door looks `upper` up (upper-cased, case-blind) where the sysop wrote
// `written`: messages show the name as written, never the door's
// upper-case form (a sysop would go and make that directory). Files in the
// same directory are shown in the written directory too.
void NoteSpelling(std::string_view upper, std::string_view written);
// `path` as the sysop wrote it, in full, and when the lookup found the file
// under another case (`resolved`, in full), that name beside it:
// "/bbs/node1/door.sys (found as /bbs/node1/DOOR.SYS)".
std::string ShownPath(std::string_view path, std::string_view resolved);
// A name in the current directory said in full.
std::string AbsolutePath(std::string_view path);
