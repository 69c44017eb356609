/*
 * Recomputes the time left and restores the text window and colours, also when help closes.
 */
#include "sysop/status.h"

#include "frame/door_state.h"
#include "frame/timer.h"
#include "platform/console.h"

void ShowStatus() {
  ComputeTimeLeft();
  LocalWindow(1, 23);
  LocalColor(7, 0);
}

void ToggleHelp() {
  door.helpShown = door.helpShown == 0 ? 1 : 0;
  if (door.helpShown == 0) ShowStatus();
}
