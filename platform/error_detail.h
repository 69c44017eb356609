// What a failed step was doing, for the sysop who has to mend it: the
// operation, the file and the system's reason. The error report shows it
// beside the run-time error's message; it never goes into the error log,
// whose lines stay as they always were.
#pragma once

#include <string>
#include <string_view>

struct ErrorDetail {
  std::string operation;  // "open", "read", "write", "lock", "delete", "append to"
  std::string path;       // the file as the door named it
  std::string resolved;   // the file that name led to on disk, in full
  std::string reason;     // the system's words, or the door's own
};

// Raises run-time error `number`, recording what failed; `err` is the
// errno of the failed call.
[[noreturn]] void RaiseFileError(int number, std::string_view operation, std::string_view path,
                                 std::string_view resolved, int err);
[[noreturn]] void RaiseFileError(int number, std::string_view operation, std::string_view path,
                                 std::string_view resolved, std::string_view reason);

// Records what failed for an error its caller raises next (a driver that
// answers false, where the layer above raises).
void NoteErrorDetail(std::string_view operation, std::string_view path, int err);
// The same with the reason in words, for a failure that has no errno.
void NoteErrorDetail(std::string_view operation, std::string_view path, std::string_view reason);

// The step under way, for an error raised inside it that carries no detail
// of its own (a number out of range while the drop file is read).
void SetErrorContext(std::string_view operation, std::string_view path, std::string_view resolved);
void ClearErrorContext();

// The detail of the error being reported: its own, else the step's (with
// no reason: the run-time message says it). An empty operation when neither.
ErrorDetail LastErrorDetail();
// A name in the current directory said in full.
std::string AbsolutePath(std::string_view path);
// Forgets both (a new run, or a check that moves on to the next item).
void ResetErrorDetail();
