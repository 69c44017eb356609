#include "state/door_files.h"

#include "state/convert.h"
#include "state/door_state.h"

std::string ScoreListName() { return Trim(door.programStem) + ".BUL"; }

std::string ScoreLockName() { return Trim(door.programStem) + ".LCK"; }
