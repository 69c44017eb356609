// The one way out of a run, for main and the test harness: a run-time
// error raised anywhere unwinds to here, once, and goes to the error
// trap's handler (the error report), which ends the program.
#pragma once

#include <functional>
#include <optional>

#include "platform/errors.h"

// Runs `body` as the program. A run-time error with no handler armed, or
// one that the handler's own report raised, is shown on the local screen
// as unreported and ends the program. How it ended; nothing when `body`
// returned.
std::optional<ProgramEnded> RunProgram(const std::function<void()>& body);
