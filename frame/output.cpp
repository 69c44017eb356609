/*
 * Breaks lines on both screens; the tracked row stops at 23, so it never enters status rows 24 and
 * 25.
 */
#include <algorithm>

#include "frame/display.h"
#include "runtime/console.h"
#include "runtime/port.h"
#include "state/door_state.h"

void Output(int count) {
  for (int i = 0; i < count; ++i) {
    if (door.localMode == 0) CallerWrite(door.crlf);
    if (door.screenOn == -1) LocalPrint("", true);
    door.curRow = static_cast<int16_t>(std::min(door.curRow + 1, 23));
    door.curCol = 1;
  }
}
