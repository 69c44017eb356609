#include "bulletin/show_file.h"

#include "frame/convert.h"
#include "frame/door_state.h"
#include "frame/input.h"

// Placeholder until the display files are shown.
void ShowFile(std::string& fileName) { fileName = Trim(fileName); }

void PressEnter() {
  door.noNewlineOnce = 1;
  GetInput(1, 0);
}

void PressEnterOrExit() { GetInput(1, 0); }
