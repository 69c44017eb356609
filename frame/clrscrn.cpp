#include <string>

#include "frame/display.h"
#include "runtime/console.h"
#include "runtime/port.h"
#include "state/door_state.h"
#include "status/status.h"
#include "term/pc_colors.h"

void ClrScrn() {
  door.curRow = 1;
  door.curCol = 1;
  // Only ANSI.SYS-style terminals home the cursor on a clear; xterm and its
  // kind leave it where it was, so the home is sent too.
  if (door.localMode == 0) {
    CallerWrite(door.ansiOn == -1 ? door.clearScreenSeq + door.esc + "[H" : std::string("\f"));
  }
  if (door.screenOn == -1) {
    LocalWindow(1, 25);
    LocalColor(pc::kGrey, pc::kBlack);
    LocalCls();
    LocalColor(pc::kBlack, pc::kGrey);
    LocalLocate(24, 1);
    LocalPrint(std::string(80, ' '), false);
    LocalLocate(25, 1);
    LocalPrint(std::string(80, ' '), false);
    LocalColor(pc::kGrey, pc::kBlack);
    LocalWindow(1, 23);
    LocalLocate(1, 1);
    LocalCursor(true);
    ShowStatus();
  }
}
