// The handlers of the sysop's trapped keys. They run as events, at the next
// event point after the key is pressed.
#pragma once

void TogglePrinter();     // F3
void TogglePageBell();    // F4
void SysopShell();        // F5
void ToggleAlarm();       // F7
void SysopEndCall();      // F8
void ToggleDisplay();     // F9
void ToggleExitToDos();   // Alt+X
void ToggleNextCaller();  // Alt+N
