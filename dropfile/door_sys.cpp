#include "dropfile/door_sys.h"

#include <string>

#include "dropfile/drop_text.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

// Line 2's speed is the connect speed, unless line 1 names no port (COM0:,
// WWIV's COM1 without the colon): then the call is local, whatever line 2
// says, unless the caller's line the sysop named is taken for it.
void ConnectSpeedAndPort(const std::string& line) {
  door.connectSpeed = line;
  const std::string& port = door.portText;
  if (port.size() == 5 && port.rfind("COM", 0) == 0 && port[3] >= '1' && port[3] <= '4' &&
      port[4] == ':') {
    door.comPort = static_cast<int16_t>(port[3] - '0');
  } else if (!TakeUnnamedLine()) {
    door.comPort = 0;
    door.localMode = 1;
    door.connectSpeed = "LOCAL";
  }
}

// Fixed character positions: month, day, two-digit year.
void LastDateCalled(const std::string& line) {
  door.lastDateCalled = Left(line, 2) + "-" +
                        (line.size() > 3 ? line.substr(3, 2) : std::string()) + "-" +
                        Right(line, 2);
}

// Being shared, a changed row alters both what is read and what is written back.
constexpr LineRow kRows[] = {
    TextLine(1, &DoorState::portText),
    TextLine(2, &DoorState::baudText).Also(ConnectSpeedAndPort),
    NumberLine(3, &DoorState::parity),
    NumberLine(4, &DoorState::nodeNumber),
    TextLine(5, &DoorState::lockedSpeed),
    ToggleLine(6, &DoorState::screenOn),
    ToggleLine(7, &DoorState::printerOn),
    ToggleLine(8, &DoorState::pageBellOn),
    ToggleLine(9, &DoorState::alarmOn),
    TextLine(10, &DoorState::userName),
    TextLine(11, &DoorState::userCity),
    TextLine(12, &DoorState::homePhone),
    TextLine(13, &DoorState::dataPhone),
    TextLine(14, &DoorState::userPassword),
    NumberLine(15, &DoorState::securityLevel),
    NumberLine(16, &DoorState::timesOn),
    RuleLine(17, LastDateCalled, [] { return door.lastDateCalled; }),
    TextLine(18, &DoorState::secondsLeftText),  // as read, never brought up to date
    MinutesLeftLine(19),
    TextLine(20, &DoorState::graphicsMode).Also([](const std::string& line) {
      // Only exactly "GR", in capitals, turns graphics on (-1); "gr" or any other text gives 0.
      door.graphicsOn = line == "GR" ? -1 : 0;
    }),
    NumberLine(21, &DoorState::screenLength),
    TextLine(22, &DoorState::expertMode),
    TextLine(23, &DoorState::conferenceText),
    NumberLine(24, &DoorState::exitConference),
    TextLine(25, &DoorState::expirationDate),
    NumberLine(26, &DoorState::userRecordNumber),
    TextLine(27, &DoorState::defaultProtocol),
    NumberLine(28, &DoorState::totalUploads),
    NumberLine(29, &DoorState::totalDownloads),
    RealLine(30, &DoorState::dailyDownloadK),
    RealLine(31, &DoorState::dailyDownloadMaxK),
    TextLine(32, &DoorState::birthDate),
    TextLine(33, &DoorState::mainDirectory),
    TextLine(34, &DoorState::genDirectory),
    TextLine(35, &DoorState::bbsSysopName),
    TextLine(36, &DoorState::aliasName),
    TextLine(37, &DoorState::eventTime),
    MarkerLine(38, &DoorState::errorCorrected),
    TextLine(39, &DoorState::ansiNgText),
    // The text is kept as read; what goes back is the marker.
    MarkerLine(40, &DoorState::recordLocking).Also([](const std::string& line) {
      door.recordLockingText = line;
    }),
    NumberLine(41, &DoorState::defaultColor),
    NumberLine(42, &DoorState::timeCredits),
    TextLine(43, &DoorState::lastScanDate),
    TextLine(44, &DoorState::callTime).Also([](const std::string& line) {
      // The minutes are derived from the text here, so code that changes callTime later must set
      // both.
      door.callTimeMinutes = MinutesOfHHMM(line);
    }),
    TextLine(45, &DoorState::lastCallTime),
    NumberLine(46, &DoorState::maxDailyFiles),
    NumberLine(47, &DoorState::filesToday),
    RealLine(48, &DoorState::totalKUploaded),
    RealLine(49, &DoorState::totalKDownloaded),
    TextLine(50, &DoorState::userComment),
    NumberLine(51, &DoorState::doorsOpened),
    NumberLine(52, &DoorState::messagesLeft),
};
// A row missing, added or out of sequence stops the build instead of shifting the lines after it.
static_assert(EveryLineInOrder(kRows) && std::size(kRows) == 52);

// Every line is read and stripped before the first is converted.
constexpr TextFormat kDoorSys{.rows = kRows, .pauseSeconds = 3, .readWholeStripped = true};

}  // namespace

const TextFormat& DoorSysFormat() { return kDoorSys; }

// The flag is set before the file is opened, so it tells that reading began, not that it
// succeeded. No defaults follow, unlike in ReadDorinfo: the node, screen toggle and call time have
// lines of their own here.
void ReadDoorSys() {
  door.doorSysRead = 1;
  ReadTextFormat(kDoorSys);
}

void WriteDoorSys() { WriteTextFormat(kDoorSys); }
