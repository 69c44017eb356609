#include "dropfile/callinfo_bbs.h"

#include <string>
#include <vector>

#include "dropfile/drop_text.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

// The speed codes of line 2 and the speeds they stand for.
struct SpeedCode {
  const char* code;
  const char* speed;
};
constexpr SpeedCode kSpeedCodes[] = {{"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}};

std::string SpeedOfCode(const std::string& line) {
  for (const SpeedCode& c : kSpeedCodes) {
    if (line == c.code) return c.speed;
  }
  return line;
}

// Any speed the table does not name goes back as the fastest code.
std::string CodeOfSpeed(const std::string& speed) {
  for (const SpeedCode& c : kSpeedCodes) {
    if (speed == c.speed) return c.code;
  }
  return "3";
}

}  // namespace

void ReadCallinfo() {
  door.callinfoRead = 1;
  DropLineReader at(3, true);

  door.userName = at(1);
  door.connectSpeed = SpeedOfCode(at(2));
  door.userCity = at(3);
  door.securityLevel = NumberField(at(4));
  door.minutesLeft = NumberField(at(5));
  door.graphicsMode = at(6);
  door.graphicsOn = Trim(at(6)) == "COLOR" ? -1 : 0;
  door.userPassword = at(7);
  door.userRecordNumber = NumberField(at(8));
  door.minutesThisCall = NumberField(at(9));
  // Line 10 is the time the board wrote the file; the writer puts the time
  // of the exit there.
  door.callTime = at(11);
  door.callTimeMinutes = MinutesOfHHMM(at(11));
  door.callinfoLine12 = at(12);
  door.filesToday = NumberField(at(13));
  door.dailyDownloadMaxK = RealField(at(14));
  door.dailyDownloadK = RealField(at(15));
  door.callinfoLine16 = at(16);
  door.homePhone = at(17);
  door.callinfoLine18 = at(18);
  door.lastDateCalled = Left(at(18), 8);
  for (char& c : door.lastDateCalled) {
    if (c == '/') c = '-';
  }
  door.expertMode = at(19);
  door.defaultProtocol = at(20);
  door.lastScanDate = at(21);
  door.timesOn = NumberField(at(22));
  door.screenLength = NumberField(at(23));
  door.callinfoLine24 = at(24);
  door.totalUploads = NumberField(at(25));
  door.totalDownloads = NumberField(at(26));
  door.callinfoLine27 = at(27);
  if (UCase(Trim(at(28))) == "LOCAL") {
    door.connectSpeed = "LOCAL";
    door.localMode = 1;
  }
  door.portText = at(29);
  door.comPort = 0;
  for (int16_t n = 1; n <= 4; ++n) {
    const std::string com = "COM" + std::to_string(n);
    if (at(29) == com || at(29) == com + ":") door.comPort = n;
  }
  // The port rule only ever makes a call local, never remote again.
  if (door.comPort == 0) {
    door.localMode = 1;
    door.connectSpeed = "LOCAL";
  }
  door.callinfoLine30 = at(30);

  door.screenOn = -1;
  door.nodeNumber = 1;
}

void WriteCallinfo() {
  auto num = [](int value) { return std::to_string(value); };
  const std::string speedCode =
      door.connectSpeed == "LOCAL" ? CodeOfSpeed(door.lockedSpeed) : CodeOfSpeed(door.connectSpeed);
  WriteDropLines({
      door.userName,
      speedCode,
      door.userCity,
      num(door.securityLevel),
      num(door.timeLeftNow),
      door.graphicsMode,
      door.userPassword,
      num(door.userRecordNumber),
      num(door.minutesThisCall),
      ClockHHMM(),
      door.callTime,
      door.callinfoLine12,
      NumText(door.filesToday),
      NumText(door.dailyDownloadMaxK),
      NumText(door.dailyDownloadK),
      door.callinfoLine16,
      door.homePhone,
      door.callinfoLine18,
      door.expertMode,
      door.defaultProtocol,
      door.lastScanDate,
      NumText(door.timesOn),
      num(door.screenLength),
      door.callinfoLine24,
      num(door.totalUploads),
      num(door.totalDownloads),
      door.callinfoLine27,
      door.localMode == 1 ? "LOCAL" : "REMOTE",
      door.portText,
      door.callinfoLine30,
  });
}
