#include "frame/door_init.h"

#include <string>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "frame/convert.h"
#include "frame/display.h"
#include "frame/door_state.h"
#include "frame/error_report.h"
#include "frame/input.h"
#include "frame/time_left.h"
#include "frame/timer.h"
#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "runtime/port.h"
#include "runtime/waits.h"
#include "sysop/chat.h"
#include "sysop/sysop_keys.h"

namespace {

constexpr int kConfigFile = 1;

// Alt+X and Alt+N, each in the four Num Lock / Caps Lock combinations.
void DefineAltKeys() {
  constexpr uint8_t kShifts[4] = {8, 40, 72, 104};
  for (int i = 0; i < 4; ++i) {
    KeyTrapDefine(15 + i, kShifts[i], 45);
    KeyTrapDefine(19 + i, kShifts[i], 49);
  }
}

void AttachKeyHandlers() {
  KeyTrapHandler(3, TogglePrinter);
  KeyTrapHandler(4, TogglePageBell);
  KeyTrapHandler(5, SysopShell);
  KeyTrapHandler(7, ToggleAlarm);
  KeyTrapHandler(8, SysopEndCall);
  KeyTrapHandler(9, ToggleDisplay);
  KeyTrapHandler(10, SysopChat);
  for (int trap = 15; trap <= 18; ++trap) KeyTrapHandler(trap, ToggleExitToDos);
  for (int trap = 19; trap <= 22; ++trap) KeyTrapHandler(trap, ToggleNextCaller);
}

void ReadConfiguration() {
  FileOpen(kConfigFile, Trim(CommandLine()), FileMode::kInput);
  door.dropFilePath = UCase(Trim(FileLineInput(kConfigFile)));
  door.bbsName = Trim(FileLineInput(kConfigFile));
  door.sysopFirstName = Trim(FileLineInput(kConfigFile));
  door.sysopLastName = Trim(FileLineInput(kConfigFile));
}

[[noreturn]] void ConfigurationError() {
  LocalBell();
  LocalPrint("", true);
  LocalPrint("Configuration error!", true);
  LocalPrint("Must specify path to PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS or DORINFOx.DEF", true);
  WaitSeconds(2);
  FileCloseAll();
  EndProgram();
}

void ReadDropFile() {
  const std::string& path = door.dropFilePath;
  if (Right(path, 11) == "PCBOARD.SYS") {
    ReadPcboardSys();
  } else if (Right(path, 8) == "DOOR.SYS") {
    ReadDoorSys();
  } else if (Right(path, 12) == "CALLINFO.BBS") {
    ReadCallinfo();
  } else if (Right(path, 12).find("DORINFO") != std::string::npos) {
    ReadDorinfo();
  } else {
    ConfigurationError();
  }
}

}  // namespace

void DoorInit() {
  ErrorTrap(OnError);
  door.timeAdjust = 0;
  DefineAltKeys();
  AttachKeyHandlers();

  door.crlf = "\r\n";
  door.esc = "\x1b";
  door.defaultColorSeq = door.esc + "[1;37;40m";
  door.clearScreenSeq = door.defaultColorSeq + door.esc + "[2J";
  door.keyUp = std::string("\0H", 2);
  door.keyDown = std::string("\0P", 2);
  door.keyLeft = std::string("\0K", 2);
  door.keyRight = std::string("\0M", 2);

  const std::string now = TimeText();
  door.startMinutes =
      static_cast<int16_t>(std::stoi(now.substr(0, 2)) * 60 + std::stoi(now.substr(3, 2)));
  door.lastActivityTimer = TimerSeconds();

  ReadConfiguration();
  EventPoint();
  ReadDropFile();
  door.localMode = door.connectSpeed == "LOCAL" ? 1 : 0;
  // The time left must be known from the start: with the local display off
  // no status refresh computes it before the first tick, and a call ending
  // sooner would give the board back a caller with no time at all.
  ComputeTimeLeft();

  for (int trap : {3, 4, 5, 7, 8, 9, 10}) KeyTrapEnable(trap, true);
  for (int trap = 15; trap <= 22; ++trap) KeyTrapEnable(trap, true);
  TimerHandler(TimerTick, 30);
  TimerEnable(true);
  // A hang-up signal ends the door through this handler in every mode; the
  // event itself is armed only when a caller is on the line.
  CarrierHandler(CarrierLost);
  if (door.localMode != 1) {
    PortOpen(door.comPort, 8, 0, 0, 2);
    CarrierEnable(true);
  }
  EventPoint();
  ClrScrn();
}

void DetectAnsi() {
  if (door.localMode == 1) {
    door.ansiOn = -1;
    return;
  }
  PortFlush();
  CallerWrite(door.esc + "[6n");
  WaitSeconds(2);
  while (PortWaiting() == 1) {
    if (PortRead() == '[') {
      door.ansiOn = -1;
      PortFlush();
      return;
    }
  }
}
