// The one record every unit of the door shares, its fields grouped by who
// writes them. Toggle flags hold -1 on / 0 off; marker flags hold 1 yes /
// 0 no.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct DoorState {
  // The game's identity, set by the game before start-up.
  std::string doorTitle;
  std::string doorVersion;
  std::string programStem;
  int16_t idleTimeoutSeconds = 0;

  // Start-up: the configuration file, the fixed strings and keys, the kind of call.
  std::string dropFilePath;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string crlf;
  std::string esc;
  std::string defaultColorSeq;
  std::string clearScreenSeq;
  std::string keyUp;
  std::string keyDown;
  std::string keyLeft;
  std::string keyRight;
  int16_t localMode = 0;  // marker: no serial port is used
  int16_t ansiOn = 0;     // toggle: ANSI sequences go to the caller

  // The caller and the connection, from the drop file: the readers write them, the writers give
  // them back.
  std::string userName;
  std::string userFirstName;
  std::string userLastName;
  std::string aliasName;
  std::string userCity;
  std::string homePhone;
  std::string dataPhone;
  std::string userPassword;  // carried to the writer only; never shown
  std::string birthDate;
  std::string userComment;
  int16_t securityLevel = 0;
  std::string expirationDate;
  std::string lastDateCalled;  // MM-DD-YY
  std::string lastScanDate;
  std::string lastCallTime;
  int16_t timesOn = 0;
  std::string expertMode;
  int16_t screenLength = 0;
  int16_t defaultColor = 0;
  std::string defaultProtocol;
  int16_t graphicsOn = 0;  // toggle: the drop file says ANSI colour
  std::string ansiNgText;
  std::string connectSpeed;  // "LOCAL" for a caller at the board's keyboard
  std::string lockedSpeed;
  int16_t comPort = 0;  // 1-4, 0 = none
  // The drop file's port field names no port: 1, and the call keeps the
  // format's own rule; 2, and the caller's line the sysop named was taken
  // for it (as `comPort`). 0 when it names a port.
  int16_t portUnnamed = 0;
  int16_t parity = 0;
  int16_t errorCorrected = 0;  // marker
  int16_t recordLocking = 0;   // marker
  int16_t nodeNumber = 0;
  std::string nodeChatStatus;
  std::string bbsSysopName;
  std::string eventTime;
  std::string conferenceText;
  int16_t exitConference = 0;
  std::string genDirectory;
  std::string mainDirectory;
  int16_t totalUploads = 0;
  int16_t totalDownloads = 0;
  double totalKUploaded = 0;
  double totalKDownloaded = 0;
  double dailyDownloadK = 0;
  double dailyDownloadMaxK = 0;
  int16_t filesToday = 0;
  int16_t maxDailyFiles = 0;
  int16_t messagesLeft = 0;
  int16_t doorsOpened = 0;
  int16_t timeCredits = 0;

  // The sysop's toggles and rows: from the drop file at start, then the sysop's keys, the chat and
  // the status rows.
  int16_t screenOn = 0;    // toggle: the local screen shows the call
  int16_t printerOn = 0;   // toggle
  int16_t pageBellOn = 0;  // toggle
  int16_t alarmOn = 0;     // toggle
  std::string sysopFlag;   // "", " ", "N" or "X"
  int16_t helpShown = 0;   // marker
  int16_t chatActive = 0;  // marker

  // The time limit: the allowance and the logon from the drop file, the sysop's adjustment, and
  // what ComputeTimeLeft derives.
  int16_t minutesLeft = 0;
  int16_t timeAdjust = 0;  // positive takes time away, negative gives
  std::string callTime;    // HH:MM the caller logged on
  int16_t callTimeMinutes = 0;
  int16_t startMinutes = 0;
  // The wall clock against the monotonic one when the minutes above were
  // last set, so a step of the clock can move them with it.
  double clockOffset = 0;
  int16_t clockKnown = 0;  // marker
  int16_t nowMinutes = 0;
  int16_t elapsedMinutes = 0;
  int16_t minutesThisCall = 0;
  int16_t timeLeftNow = 0;
  int16_t warnState = 0;
  float lastActivityTimer = 0;
  // The same moment on the monotonic clock: idleness is measured from it,
  // so a step of the wall clock neither ends a call nor lengthens it.
  double lastActivityMonotonic = 0;
  // The idle seconds at the last reopen of an idle caller's port, -1 when
  // none yet in this idle spell (GetInput's reopen windows).
  double reopenedAt = -1;

  // The cursor and input: the output routines keep the cursor; GetInput and the score list leave
  // their results.
  int16_t curRow = 0;         // tracked cursor, rows 1-23
  int16_t curCol = 0;         // columns 1-80
  int16_t noNewlineOnce = 0;  // marker
  std::string inputText;      // the last answer read
  std::string bulletinFile;
  std::string scoresKeptAs;  // where a reset kept the list it replaced ("" for none)
  // For the call log: how the call ended, the cash as the game last settled
  // it, and the caller's place on the list (0 unknown, -1 not on it).
  // A check reads the drop file as a call would but takes no line: a
  // descriptor the board hands down is only named (marker).
  int16_t checkOnly = 0;
  std::string callEnding;
  double callCash = 0;
  int listPlace = 0;

  // The writers' bookkeeping: which format was read, and what each writer needs back as it was
  // read.
  int16_t pcboardRead = 0;     // marker
  int16_t doorSysRead = 0;     // marker
  int16_t callinfoRead = 0;    // marker
  int16_t dorinfoRead = 0;     // marker
  int16_t door32Read = 0;      // marker
  std::string door32Text;      // the DOOR32.SYS bytes as read, for the writer
  int16_t door32LineType = 0;  // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
  int16_t door32Handle = 0;    // line 2: the descriptor the board handed down
  std::array<uint8_t, 128> pcboardRecord{};
  std::array<uint8_t, 400> usersRecord{};
  std::string pcbDatPath;
  std::string usersFilePath;
  int16_t userRecordNumber = 0;
  std::string graphicsMode;
  std::string portText;
  std::string baudText;
  std::string dorinfoBaudText;
  std::string secondsLeftText;
  std::string recordLockingText;
  std::string callinfoLine12;
  std::string callinfoLine16;
  std::string callinfoLine18;
  std::string callinfoLine24;
  std::string callinfoLine27;
  std::string callinfoLine30;

  // Why the door could not publish its console (it runs without one),
  // for the error log once the door directory is known good; empty when
  // it published.
  std::string consoleRefusal;
};

extern DoorState door;
