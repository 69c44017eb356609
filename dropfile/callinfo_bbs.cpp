#include "dropfile/callinfo_bbs.h"

#include <string>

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

// Any other line is taken as the speed itself.
void SpeedOfCode(const std::string& line) {
  for (const SpeedCode& c : kSpeedCodes) {
    if (line == c.code) {
      door.connectSpeed = c.speed;
      return;
    }
  }
  door.connectSpeed = line;
}

// A local call goes back by the port's speed; any speed the table does not
// name goes back as the fastest code.
std::string CodeOfSpeed() {
  const std::string& speed = door.connectSpeed == "LOCAL" ? door.lockedSpeed : door.connectSpeed;
  for (const SpeedCode& c : kSpeedCodes) {
    if (speed == c.speed) return c.code;
  }
  return "3";
}

void LocalOrRemote(const std::string& line) {
  if (UCase(Trim(line)) == "LOCAL") {
    door.connectSpeed = "LOCAL";
    door.localMode = 1;
  }
}

// The port rule only ever makes a call local, never remote again: a line
// that names no port makes it local, unless the caller's line the sysop
// named is taken for it; a line 28 of LOCAL keeps it local either way.
void PortRule(const std::string& line) {
  door.comPort = 0;
  for (int16_t n = 1; n <= 4; ++n) {
    const std::string com = "COM" + std::to_string(n);
    if (line == com || line == com + ":") door.comPort = n;
  }
  if (door.comPort == 0 && !TakeUnnamedLine()) {
    door.localMode = 1;
    door.connectSpeed = "LOCAL";
  }
}

constexpr LineRow kRows[] = {
    TextLine(1, &DoorState::userName),
    RuleLine(2, SpeedOfCode, CodeOfSpeed),
    TextLine(3, &DoorState::userCity),
    NumberLine(4, &DoorState::securityLevel),
    MinutesLeftLine(5),
    TextLine(6, &DoorState::graphicsMode).Also([](const std::string& line) {
      door.graphicsOn = Trim(line) == "COLOR" ? -1 : 0;
    }),
    TextLine(7, &DoorState::userPassword),
    NumberLine(8, &DoorState::userRecordNumber),
    NumberLine(9, &DoorState::minutesThisCall),
    // The time the board wrote the file; the writer puts the time of the exit there.
    RuleLine(10, nullptr, ClockHHMM),
    TextLine(11, &DoorState::callTime).Also([](const std::string& line) {
      door.callTimeMinutes = MinutesOfHHMM(line);
    }),
    TextLine(12, &DoorState::callinfoLine12),
    SignNumberLine(13, &DoorState::filesToday),
    SignRealLine(14, &DoorState::dailyDownloadMaxK),
    SignRealLine(15, &DoorState::dailyDownloadK),
    TextLine(16, &DoorState::callinfoLine16),
    TextLine(17, &DoorState::homePhone),
    TextLine(18, &DoorState::callinfoLine18).Also([](const std::string& line) {
      door.lastDateCalled = Left(line, 8);
      for (char& c : door.lastDateCalled) {
        if (c == '/') c = '-';
      }
    }),
    TextLine(19, &DoorState::expertMode),
    TextLine(20, &DoorState::defaultProtocol),
    TextLine(21, &DoorState::lastScanDate),
    SignNumberLine(22, &DoorState::timesOn),
    NumberLine(23, &DoorState::screenLength),
    TextLine(24, &DoorState::callinfoLine24),
    NumberLine(25, &DoorState::totalUploads),
    NumberLine(26, &DoorState::totalDownloads),
    TextLine(27, &DoorState::callinfoLine27),
    RuleLine(28, LocalOrRemote,
             [] { return std::string(door.localMode == 1 ? "LOCAL" : "REMOTE"); }),
    TextLine(29, &DoorState::portText).Also(PortRule),
    TextLine(30, &DoorState::callinfoLine30),
};
static_assert(EveryLineInOrder(kRows) && std::size(kRows) == 30);

// Each line is converted, as it is, when it is read.
constexpr TextFormat kCallinfo{.rows = kRows, .pauseSeconds = 3, .red = true};

}  // namespace

const TextFormat& CallinfoFormat() { return kCallinfo; }

void ReadCallinfo() {
  door.callinfoRead = 1;
  ReadTextFormat(kCallinfo);
  door.screenOn = -1;
  door.nodeNumber = 1;
}

void WriteCallinfo() { WriteTextFormat(kCallinfo); }
