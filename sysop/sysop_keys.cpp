#include "sysop/sysop_keys.h"

#include <string>

#include "frame/display.h"
#include "frame/exit_door.h"
#include "frame/input.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "state/door_state.h"
#include "status/status.h"
#include "sysop/chat.h"
#include "term/pc_colors.h"

namespace {

void Toggle(int16_t& flag) { flag = flag == -1 ? 0 : -1; }

// The help rows come up with the toggle's new Y or N.
void ShowToggled(int16_t& flag) {
  Toggle(flag);
  door.helpShown = 0;
  ToggleHelp();
}

// The board's request for after this caller; only PCBOARD.SYS carries it.
void ToggleSysopRequest(const char* request) {
  if (door.pcboardRead == 0) return;
  door.sysopFlag = door.sysopFlag == request ? " " : request;
  if (door.screenOn == -1) ShowStatus();
}

void GreyStatusRows() {
  LocalColor(pc::kBlack, pc::kGrey);
  LocalLocate(24, 1);
  LocalPrint(std::string(80, ' '), false);
  LocalLocate(25, 1);
  LocalPrint(std::string(80, ' '), false);
}

}  // namespace

void TogglePrinter() { ShowToggled(door.printerOn); }
void TogglePageBell() { ShowToggled(door.pageBellOn); }
void ToggleAlarm() { ShowToggled(door.alarmOn); }

void SysopShell() {
  Output(1);
  Display("Sysop has exited to DOS ...", pc::kLightRed, pc::kBlack, 0, 0, 0, 0, 1, 0, 0);
  Output(1);
  LocalWindow(1, 25);
  LocalCls();
  RunShell();
  LocalCls();
  NoteActivity();
  ClrScrn();
  Output(2);
  Display("I'm back. Thanks for waiting!", pc::kLightCyan, pc::kBlack, 0, 0, 0, 0, 1, 1, 0);
  Output(1);
  Display("Press ENTER to continue", pc::kLightCyan, pc::kBlack, 0, 0, 0, 0, 1, 1, 0);
}

void SysopEndCall() {
  door.callEnding = "the sysop ended it (F8)";
  ExitDoor("Y");
}

void ToggleDisplay() {
  if (door.screenOn != 0) {
    door.screenOn = 0;
    KeyTrapEnable(kChatTrap, false);  // no chat the sysop cannot see
    LocalWindow(1, 25);
    LocalColor(pc::kGrey, pc::kBlack);
    LocalLocate(1, 1);
    LocalCursor(false);
    LocalCls();
    return;
  }
  // Inside a chat F10 stays off; the chat switches it on when it ends.
  if (door.chatActive == 0) KeyTrapEnable(kChatTrap, true);
  door.screenOn = -1;
  LocalWindow(1, 25);
  GreyStatusRows();
  LocalColor(pc::kGrey, pc::kBlack);
  LocalWindow(1, 23);
  LocalLocate(1, 1);
  LocalCursor(true);
  ShowStatus();
  // Whatever a sysop's terminal showed meanwhile, it is drawn anew.
  RedrawConsole();
}

void ToggleExitToDos() { ToggleSysopRequest("X"); }
void ToggleNextCaller() { ToggleSysopRequest("N"); }
