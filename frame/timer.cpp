#include "frame/timer.h"

#include <string>

#include "frame/convert.h"
#include "frame/display.h"
#include "frame/door_state.h"
#include "frame/exit_door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "sysop/status.h"

namespace {
void Warn(const std::string& text) {
  Output(1);
  Display(text, 12, 0, 0, 1, 0, 0, 1, 1, 0);
}
}  // namespace

void ComputeTimeLeft() {
  const std::string now = TimeText();
  int minutes = std::stoi(now.substr(0, 2)) * 60 + std::stoi(now.substr(3, 2));
  if (minutes < door.startMinutes) minutes += 1440;
  door.nowMinutes = static_cast<int16_t>(minutes);
  door.elapsedMinutes = static_cast<int16_t>(door.nowMinutes - door.startMinutes);
  int thisCall = door.nowMinutes - door.callTimeMinutes;
  if (thisCall < 0) thisCall += 1440;
  door.minutesThisCall = static_cast<int16_t>(thisCall);
  door.timeLeftNow =
      static_cast<int16_t>(door.minutesLeft - door.timeAdjust - door.elapsedMinutes);
  if (door.timeLeftNow > 5) door.warnState = 0;
  if (door.timeLeftNow < 6 && door.warnState == 0) door.warnState = door.timeLeftNow;
  if (door.timeLeftNow < 1) door.timeLeftNow = 0;
}

void TimerTick() {
  ShowStatus();
  const int16_t row = door.curRow;
  const int16_t col = door.curCol;
  const int t = door.timeLeftNow;
  const int state = door.warnState;
  if (t == 6 && state != -1) {
    Warn("WARNING: Time expires in [5] minutes .....");
    door.warnState = 5;
  } else if (t >= 2 && t <= 5 && state == t) {
    const int left = t - 1;
    Warn("WARNING: Time expires in [" + std::to_string(left) + "] minute" +
         (left == 1 ? "" : "s") + " .....");
    door.warnState = static_cast<int16_t>(left);
  } else if (t < 2) {
    Warn("Sorry, but your time has expired!");
    ExitDoor("Y");
  }
  door.curRow = row;
  door.curCol = col;
  LocalLocate(row, col);
}

void OnError(int number, int line) { ErrorReport(number, line); }
