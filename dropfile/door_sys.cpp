#include "dropfile/door_sys.h"

#include <string>
#include <vector>

#include "dropfile/drop_text.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

constexpr size_t kLines = 52;

int16_t YToggle(const std::string& line) { return line == "Y" ? -1 : 0; }
int16_t YMarker(const std::string& line) { return line == "Y" ? 1 : 0; }

// Fixed character positions: month, day, two-digit year.
std::string DateOf(const std::string& line) {
  return Left(line, 2) + "-" + (line.size() > 3 ? line.substr(3, 2) : std::string()) + "-" +
         Right(line, 2);
}

}  // namespace

void ReadDoorSys() {
  door.doorSysRead = 1;
  std::vector<std::string> line = ReadDropLines(kLines, 3, false);
  for (std::string& text : line) text = Trim(text);
  auto at = [&](int n) -> const std::string& { return line[static_cast<size_t>(n - 1)]; };

  door.portText = at(1);
  door.baudText = at(2);
  door.connectSpeed = at(2);
  if (at(1).size() == 5 && at(1).rfind("COM", 0) == 0 && at(1)[3] >= '1' && at(1)[3] <= '4' &&
      at(1)[4] == ':') {
    door.comPort = static_cast<int16_t>(at(1)[3] - '0');
  } else {
    door.comPort = 0;
    door.localMode = 1;
    door.connectSpeed = "LOCAL";
  }
  door.parity = NumberField(at(3));
  door.nodeNumber = NumberField(at(4));
  door.lockedSpeed = at(5);
  door.screenOn = YToggle(at(6));
  door.printerOn = YToggle(at(7));
  door.pageBellOn = YToggle(at(8));
  door.alarmOn = YToggle(at(9));
  door.userName = at(10);
  door.userCity = at(11);
  door.homePhone = at(12);
  door.dataPhone = at(13);
  door.userPassword = at(14);
  door.securityLevel = NumberField(at(15));
  door.timesOn = NumberField(at(16));
  door.lastDateCalled = DateOf(at(17));
  door.secondsLeftText = at(18);
  door.minutesLeft = NumberField(at(19));
  door.graphicsMode = at(20);
  door.graphicsOn = at(20) == "GR" ? -1 : 0;
  door.screenLength = NumberField(at(21));
  door.expertMode = at(22);
  door.conferenceText = at(23);
  door.exitConference = NumberField(at(24));
  door.expirationDate = at(25);
  door.userRecordNumber = NumberField(at(26));
  door.defaultProtocol = at(27);
  door.totalUploads = NumberField(at(28));
  door.totalDownloads = NumberField(at(29));
  door.dailyDownloadK = RealField(at(30));
  door.dailyDownloadMaxK = RealField(at(31));
  door.birthDate = at(32);
  door.mainDirectory = at(33);
  door.genDirectory = at(34);
  door.bbsSysopName = at(35);
  door.aliasName = at(36);
  door.eventTime = at(37);
  door.errorCorrected = YMarker(at(38));
  door.ansiNgText = at(39);
  door.recordLockingText = at(40);
  door.recordLocking = YMarker(at(40));
  door.defaultColor = NumberField(at(41));
  door.timeCredits = NumberField(at(42));
  door.lastScanDate = at(43);
  door.callTime = at(44);
  door.callTimeMinutes = MinutesOfHHMM(at(44));
  door.lastCallTime = at(45);
  door.maxDailyFiles = NumberField(at(46));
  door.filesToday = NumberField(at(47));
  door.totalKUploaded = RealField(at(48));
  door.totalKDownloaded = RealField(at(49));
  door.userComment = at(50);
  door.doorsOpened = NumberField(at(51));
  door.messagesLeft = NumberField(at(52));
}

void WriteDoorSys() {
  auto num = [](int value) { return std::to_string(value); };
  WriteDropLines({
      door.portText,
      door.baudText,
      num(door.parity),
      num(door.nodeNumber),
      door.lockedSpeed,
      ToggleYN(door.screenOn),
      ToggleYN(door.printerOn),
      ToggleYN(door.pageBellOn),
      ToggleYN(door.alarmOn),
      door.userName,
      door.userCity,
      door.homePhone,
      door.dataPhone,
      door.userPassword,
      num(door.securityLevel),
      num(door.timesOn),
      door.lastDateCalled,
      door.secondsLeftText,
      num(door.timeLeftNow),
      door.graphicsMode,
      num(door.screenLength),
      door.expertMode,
      door.conferenceText,
      num(door.exitConference),
      door.expirationDate,
      num(door.userRecordNumber),
      door.defaultProtocol,
      num(door.totalUploads),
      num(door.totalDownloads),
      NumPlain(door.dailyDownloadK),
      NumPlain(door.dailyDownloadMaxK),
      door.birthDate,
      door.mainDirectory,
      door.genDirectory,
      door.bbsSysopName,
      door.aliasName,
      door.eventTime,
      MarkerYN(door.errorCorrected),
      door.ansiNgText,
      MarkerYN(door.recordLocking),
      num(door.defaultColor),
      num(door.timeCredits),
      door.lastScanDate,
      door.callTime,
      door.lastCallTime,
      num(door.maxDailyFiles),
      num(door.filesToday),
      NumPlain(door.totalKUploaded),
      NumPlain(door.totalKDownloaded),
      door.userComment,
      num(door.doorsOpened),
      num(door.messagesLeft),
  });
}
