// The one record every unit of the door shares: the caller from the drop
// file, the connection, the sysop's toggles, the time-limit arithmetic, the
// tracked cursor, fixed escape strings and the drop-file bookkeeping.
// Toggle flags hold -1 on / 0 off; marker flags hold 1 yes / 0 no.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct DoorState {
  std::string connectSpeed;  // "LOCAL" for a caller at the board's keyboard
  std::string lockedSpeed;
  std::string bbsName;
  int16_t alarmOn = 0;  // toggle
  std::string userCity;
  int16_t comPort = 0;   // 1-4, 0 = none
  int16_t screenOn = 0;  // toggle: the local screen shows the call
  int16_t totalDownloads = 0;
  int16_t errorCorrected = 0;  // marker
  std::string programStem;
  std::string expertMode;
  std::string expirationDate;
  int16_t ansiOn = 0;  // toggle: ANSI sequences go to the caller
  std::string homePhone;
  std::string lastDateCalled;  // MM-DD-YY
  std::string lastScanDate;
  int16_t securityLevel = 0;
  int16_t localMode = 0;  // marker: no serial port is used
  std::string callTime;   // HH:MM the caller logged on
  int16_t callTimeMinutes = 0;
  int16_t graphicsOn = 0;  // toggle: the drop file says ANSI colour
  std::string userName;
  int16_t recordLocking = 0;  // marker
  int16_t nodeNumber = 0;
  std::string userPassword;  // carried to the writer only; never shown
  int16_t pageBellOn = 0;    // toggle
  int16_t screenLength = 0;
  int16_t pcboardRead = 0;  // marker
  int16_t printerOn = 0;    // toggle
  std::string doorTitle;
  std::string inputText;  // the last answer read
  std::string dropFilePath;
  std::string sysopFirstName;
  std::string sysopLastName;
  int16_t timeLeftNow = 0;
  int16_t nowMinutes = 0;
  int16_t idleTimeoutSeconds = 0;
  int16_t timesOn = 0;
  int16_t minutesThisCall = 0;
  int16_t totalUploads = 0;
  std::string userComment;
  int16_t userRecordNumber = 0;
  std::string doorVersion;
  std::string dataPhone;
  std::string nodeChatStatus;
  std::string pcbDatPath;
  std::string usersFilePath;
  std::string userFirstName;
  std::string sysopFlag;  // "", " ", "N" or "X"
  std::string aliasName;
  std::string ansiNgText;
  int16_t defaultColor = 0;
  std::string birthDate;
  double dailyDownloadMaxK = 0;
  int16_t doorsOpened = 0;
  std::string eventTime;
  int16_t timeCredits = 0;
  int16_t parity = 0;
  std::string genDirectory;
  std::string mainDirectory;
  std::string defaultProtocol;
  std::string lastCallTime;
  int16_t maxDailyFiles = 0;
  int16_t messagesLeft = 0;
  int16_t filesToday = 0;
  double dailyDownloadK = 0;
  double totalKDownloaded = 0;
  double totalKUploaded = 0;
  std::string callinfoLine18;
  std::string callinfoLine24;
  std::string callinfoLine27;
  std::string callinfoLine30;
  int16_t curRow = 0;      // tracked cursor, rows 1-23
  int16_t curCol = 0;      // columns 1-80
  int16_t chatActive = 0;  // marker
  std::string portText;
  std::string baudText;
  int16_t noNewlineOnce = 0;  // marker
  std::string graphicsMode;
  std::string secondsLeftText;
  std::string bbsSysopName;
  std::string esc;
  std::string defaultColorSeq;
  std::string clearScreenSeq;
  int16_t startMinutes = 0;
  int16_t helpShown = 0;  // marker
  std::string crlf;
  int16_t timeAdjust = 0;  // positive takes time away, negative gives
  int16_t elapsedMinutes = 0;
  int16_t warnState = 0;
  int16_t minutesLeft = 0;
  float lastActivityTimer = 0;
  std::string bulletinFile;
  std::string keyUp;
  std::string keyDown;
  std::string keyLeft;
  std::string keyRight;
  int16_t callinfoRead = 0;  // marker
  int16_t doorSysRead = 0;   // marker
  int16_t dorinfoRead = 0;   // marker
  std::string recordLockingText;
  std::string dorinfoBaudText;
  std::string userLastName;
  std::array<uint8_t, 128> pcboardRecord{};
  std::array<uint8_t, 400> usersRecord{};
  std::string conferenceText;
  int16_t exitConference = 0;
  std::string callinfoLine12;
  std::string callinfoLine16;
};

extern DoorState door;
