#include "startup/door_init.h"

#include <string>
#include <vector>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door32_sys.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "frame/display.h"
#include "frame/error_report.h"
#include "frame/input.h"
#include "frame/timer.h"
#include "platform/command_line.h"
#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/safe_file.h"
#include "runtime/clock.h"
#include "runtime/clock_step.h"
#include "runtime/console.h"
#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "runtime/port.h"
#include "runtime/waits.h"
#include "state/call_record.h"
#include "state/convert.h"
#include "state/door_files.h"
#include "state/door_state.h"
#include "state/time_left.h"
#include "sysop/chat.h"
#include "sysop/sysop_keys.h"
#include "term/keys.h"

namespace {

constexpr int kConfigFile = 1;

// The sysop's function keys and what each does.
struct FunctionKey {
  int trap;
  EventHandler handler;
};
constexpr FunctionKey kFunctionKeys[] = {
    {FunctionKeyTrap(3), TogglePrinter},
    {FunctionKeyTrap(4), TogglePageBell},
    {FunctionKeyTrap(5), SysopShell},
    {FunctionKeyTrap(7), ToggleAlarm},
    {FunctionKeyTrap(8), SysopEndCall},
    {FunctionKeyTrap(9), ToggleDisplay},
    {kChatTrap, SysopChat},
};

// Alt+X and Alt+N, each in the four Num Lock / Caps Lock combinations.
constexpr uint8_t kAltShifts[4] = {kShiftAlt, kShiftAlt | kShiftNumLock, kShiftAlt | kShiftCapsLock,
                                   kShiftAlt | kShiftNumLock | kShiftCapsLock};
constexpr int kAltXTraps = kFirstUserTrap;      // 15-18
constexpr int kAltNTraps = kFirstUserTrap + 4;  // 19-22

void DefineAltKeys() {
  for (int i = 0; i < 4; ++i) {
    KeyTrapDefine(kAltXTraps + i, kAltShifts[i], LetterScanCode('X'));
    KeyTrapDefine(kAltNTraps + i, kAltShifts[i], LetterScanCode('N'));
  }
}

void AttachKeyHandlers() {
  for (const FunctionKey& key : kFunctionKeys) KeyTrapHandler(key.trap, key.handler);
  for (int i = 0; i < 4; ++i) {
    KeyTrapHandler(kAltXTraps + i, ToggleExitToDos);
    KeyTrapHandler(kAltNTraps + i, ToggleNextCaller);
  }
}

}  // namespace

void ReadConfiguration() {
  const ErrorContext context("configuration file");
  FileOpen(kConfigFile, Trim(CommandLine()), FileMode::kInput);
  // An editor's UTF-8 byte-order mark before line 1 is no part of the path.
  std::string first = FileLineInput(kConfigFile);
  if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);
  const std::string written = Trim(first);
  door.dropFilePath = UCase(written);
  NoteSpelling(door.dropFilePath, written);
  door.bbsName = Trim(FileLineInput(kConfigFile));
  door.sysopFirstName = Trim(FileLineInput(kConfigFile));
  door.sysopLastName = Trim(FileLineInput(kConfigFile));
}

namespace {

[[noreturn]] void ConfigurationError() {
  LocalBell();
  LocalPrint("", true);
  LocalPrint("Configuration error!", true);
  LocalPrint("Must specify path to PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS or DORINFOx.DEF", true);
  const std::string notice =
      "zelkvon: configuration file " + AbsolutePath(Trim(CommandLine())) +
      ", line 1: " + ShownPath(door.dropFilePath, "") +
      " is not a PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS or DORINFOx.DEF name";
  LocalPrint(notice, true);
  CallLog("configuration error: " + notice.substr(9));
  WaitSeconds(2);
  FileCloseAll();
  EndProgram(kExitConfigurationError, notice);
}

}  // namespace

void ReadDropFile() {
  const std::string& path = door.dropFilePath;
  // A number out of range carries no file of its own: this is the file.
  const ErrorContext context("drop file", "read", path, ResolvePath(path));
  if (Right(path, 11) == "PCBOARD.SYS") {
    ReadPcboardSys();
  } else if (Right(path, 10) == "DOOR32.SYS") {
    ReadDoor32Sys();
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

void NoteStartTime() {
  const WallReading wall = ReadWallClock();
  door.startMinutes = static_cast<int16_t>(wall.minutes);
  door.clockOffset = wall.offset;
  door.clockKnown = 1;
  NoteActivity();
}

// The writes a call ends with, tried before the caller sees anything: a
// door that cannot make them would lose the game and keep the board's file.
// Nothing is written: the files opened for output are dropped.
void CheckDoorDirectoryWritable() {
  FileLock lock = ScoreLock();
  const ErrorContext context("score list");
  const int file = FreeFile();
  FileOpen(file, ScoreListName(), FileMode::kOutput);
  FileAbandon(file);
}

void CheckDropFileWritable() {
  // A door killed while it gave this node's drop file back left its new
  // file beside it; one a running door still writes is its own.
  {
    FileLock lock = ScoreLock();
    RemoveLeftoverReplacements({ResolvePath(door.dropFilePath)});
  }
  const ErrorContext context("drop file");
  const int file = FreeFile();
  if (door.pcboardRead == 1) {
    FileOpen(file, door.dropFilePath, FileMode::kRandomWrite);
  } else {
    FileOpen(file, door.dropFilePath, FileMode::kOutput);
  }
  FileAbandon(file);
}

namespace {

// The tick's test for the end of the caller's time, for a write that waits
// on a line that takes nothing: the time limit still ends the call.
bool CallerTimeIsUp() {
  ComputeTimeLeft();
  return door.timeLeftNow < 2;
}

// Decides the auto probe and wipes what it wrote, back where the first
// answer put the cursor.
void SettleCharset() {
  const std::vector<CursorReport> reports = PortCursorReports();
  const bool utf8 = reports.size() >= 2 && reports[1].row == reports[0].row &&
                    reports[1].col == reports[0].col + 1;
  PortSettleCharset(utf8 ? Charset::kUtf8 : Charset::kCp437);
  if (reports.empty()) return;
  PortWrite(door.esc + "[" + std::to_string(reports[0].row) + ";" + std::to_string(reports[0].col) +
            "H" + door.esc + "[K");
}

// Start-up's first steps: the error trap, the keys and fixed strings, the
// start time and the configuration.
void StartDoor() {
  ErrorTrap(OnError);
  door.timeAdjust = 0;
  DefineAltKeys();
  AttachKeyHandlers();

  door.crlf = "\r\n";
  door.esc = "\x1b";
  door.defaultColorSeq = door.esc + "[1;37;40m";
  door.clearScreenSeq = door.defaultColorSeq + door.esc + "[2J";
  door.keyUp = PcKey{0, scan::kUp}.Code();
  door.keyDown = PcKey{0, scan::kDown}.Code();
  door.keyLeft = PcKey{0, scan::kLeft}.Code();
  door.keyRight = PcKey{0, scan::kRight}.Code();

  NoteStartTime();

  ReadConfiguration();
}

// The call itself: the drop file, the kind of call, the writes the end will
// need, then the keys, the tick and the caller's line armed.
void TakeCall() {
  ReadDropFile();
  door.localMode = door.connectSpeed == "LOCAL" ? 1 : 0;
  // The time left must be known from the start: with the local display off
  // no status refresh computes it before the first tick, and a call ending
  // sooner would give the board back a caller with no time at all.
  ComputeTimeLeft();
  CheckDoorDirectoryWritable();
  CheckDropFileWritable();
  if (!door.consoleRefusal.empty()) {
    AppendToLog("Jambik: console not published: " + door.consoleRefusal + LogStamp());
    CallLog("console not published: " + door.consoleRefusal);
  }

  for (const FunctionKey& key : kFunctionKeys) KeyTrapEnable(key.trap, true);
  for (int trap = kFirstUserTrap; trap <= kLastUserTrap; ++trap) KeyTrapEnable(trap, true);
  TimerHandler(TimerTick, 30);
  TimerEnable(true);
  // A hang-up signal ends the door through this handler in every mode; the
  // event itself is armed only when a caller is on the line.
  CarrierHandler(CarrierLost);
  PortGiveUpWritesWhen(CallerTimeIsUp);
  if (door.localMode != 1) {
    PortOpen(door.comPort, 8, 0, 0, 2);
    CarrierEnable(true);
  }
}

}  // namespace

void DoorInit() { RunSteps({StartDoor, TakeCall, ClrScrn}); }

void DetectAnsi() {
  if (door.localMode == 1) {
    door.ansiOn = -1;
    return;
  }
  // Asked to find out the caller's set: a two-byte UTF-8 character between
  // two queries moves a UTF-8 terminal's cursor one column, others two.
  const bool probe = PortCharset() == Charset::kAuto;
  PortQueryWindow(true);
  PortFlush();
  PortWrite(door.esc + "[6n");
  if (probe) PortWrite("\xC3\xA9" + door.esc + "[6n");
  WaitSeconds(2);
  while (PortWaiting() == 1) {
    if (PortRead() == '[') {
      door.ansiOn = -1;
      PortFlush();
      break;
    }
  }
  if (probe) SettleCharset();
  PortQueryWindow(false);
}
