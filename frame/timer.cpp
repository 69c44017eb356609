/*
 * Refreshes the status rows, then warns of the closing time limit or ends the call. Unless the
 * call ends, the cursor goes back to where it was after the refresh.
 */
#include "frame/timer.h"

#include <string>

#include "frame/display.h"
#include "frame/exit_door.h"
#include "runtime/console.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "state/time_left.h"
#include "status/status.h"
#include "term/pc_colors.h"

namespace {
void Warn(const std::string& text) {
  Output(1);
  Display(text, pc::kLightRed, pc::kBlack, 0, 1, 0, 0, 1, 1, 0);
}
}  // namespace

void TimerTick() {
  ShowStatus();
  const int16_t row = door.curRow;
  const int16_t col = door.curCol;
  const int t = door.timeLeftNow;
  const int state = door.warnState;
  bool warned = true;
  if (t == 6 && state != -1) {
    Warn("WARNING: Time expires in [5] minutes .....");
    door.warnState = 5;
  } else if (t >= 2 && t <= 5 && state == t) {
    // At t = 5 with state 5 this shows 4 and stores 4, so the next warning waits until t is 4.
    const int left = t - 1;
    Warn("WARNING: Time expires in [" + std::to_string(left) + "] minute" + (left == 1 ? "" : "s") +
         " .....");
    door.warnState = static_cast<int16_t>(left);
  } else if (t < 2) {
    Warn("Sorry, but your time has expired!");
    door.callEnding = "the caller's time was up";
    ExitDoor("Y");
  } else {
    warned = false;
  }
  if (warned) {
    // The warning moved the caller's cursor as well as the sysop's.
    PlaceCursor(row, col);
  } else {
    // No warning went out, so only the tracked and local cursors are put back.
    door.curRow = row;
    door.curCol = col;
    LocalLocate(row, col);
  }
}
