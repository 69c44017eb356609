#include "sysop/sysop_keys.h"

#include "frame/door_state.h"
#include "frame/exit_door.h"

namespace {
void Toggle(int16_t& flag) { flag = flag == -1 ? 0 : -1; }
}  // namespace

void TogglePrinter() { Toggle(door.printerOn); }
void TogglePageBell() { Toggle(door.pageBellOn); }
void SysopShell() {}
void ToggleAlarm() { Toggle(door.alarmOn); }
void SysopEndCall() { ExitDoor("Y"); }
void ToggleDisplay() { Toggle(door.screenOn); }
void ToggleExitToDos() {}
void ToggleNextCaller() {}
