#include <string>

#include "frame/display.h"
#include "frame/door_state.h"
#include "runtime/console.h"
#include "runtime/port.h"
#include "sysop/status.h"

void ClrScrn() {
  door.curRow = 1;
  door.curCol = 1;
  if (door.localMode == 0) CallerWrite(door.ansiOn == -1 ? door.clearScreenSeq : std::string("\f"));
  if (door.screenOn == -1) {
    LocalWindow(1, 25);
    LocalColor(7, 0);
    LocalCls();
    LocalColor(0, 7);
    LocalLocate(24, 1);
    LocalPrint(std::string(80, ' '), false);
    LocalLocate(25, 1);
    LocalPrint(std::string(80, ' '), false);
    LocalColor(7, 0);
    LocalWindow(1, 23);
    LocalLocate(1, 1);
    LocalCursor(true);
    ShowStatus();
  }
}
