/*
 * Derives the list and lock names from door.programStem, so the stem must be set before any call.
 */
#include "state/door_files.h"

#include "platform/error_detail.h"
#include "state/convert.h"
#include "state/door_state.h"

std::string ScoreListName() { return Trim(door.programStem) + ".BUL"; }

std::string ScoreLockName() { return Trim(door.programStem) + ".LCK"; }

FileLock ScoreLock() {
  const ErrorContext context("lock file");
  return FileLock(ScoreLockName());
}
