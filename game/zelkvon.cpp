#include "game/zelkvon.h"

#include "frame/display.h"
#include "frame/door_init.h"
#include "frame/door_state.h"
#include "frame/exit_door.h"
#include "frame/input.h"
#include "platform/events.h"
#include "platform/files.h"

void ZelkvonMain() {
  door.doorTitle = "Zelk Vondo";
  door.doorVersion = " v1.0";
  door.programStem = "ZELKVON";
  door.idleTimeoutSeconds = 120;
  DoorInit();
  FileClose(1);
  ClrScrn();
  DetectAnsi();
  door.ansiOn = door.graphicsOn;
  for (;;) {
    EventPoint();
    Display("@Zelk Vondo@ is being dealt. Press Q to quit: ", 14, 0, 0, 0, 11, 1, 0, 0, 0);
    GetInput(1, 120);
    if (door.inputText == "q" || door.inputText == "Q") ExitDoor("Y");
  }
}
