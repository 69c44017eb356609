#include "frame/door_files.h"

#include "frame/convert.h"
#include "frame/door_state.h"

std::string ScoreListName() { return Trim(door.programStem) + ".BUL"; }

std::string ScoreLockName() { return Trim(door.programStem) + ".LCK"; }
