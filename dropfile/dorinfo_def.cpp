#include "dropfile/dorinfo_def.h"

#include <string>

#include "dropfile/drop_text.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

// Line 5 gives the speed before the blank; then line 4's port rule, so that
// "COM0", no port, makes the call local whatever line 5 says, unless the
// caller's line the sysop named is taken for it. An unknown port is taken
// as the first one and leaves the mode as it was.
void SpeedThenPort(const std::string& line) {
  if (const size_t blank = line.find(' '); blank != std::string::npos) {
    door.connectSpeed = line.substr(0, blank);
  }
  door.comPort = 1;
  if (door.portText == "COM0") {
    if (!TakeUnnamedLine()) {
      door.localMode = 1;
      door.connectSpeed = "LOCAL";
    }
    return;
  }
  for (int16_t n = 1; n <= 4; ++n) {
    if (door.portText == "COM" + std::to_string(n)) {
      door.localMode = 0;
      door.comPort = n;
    }
  }
}

constexpr LineRow kRows[] = {
    RuleLine(
        1, [](const std::string& line) { door.bbsName = Trim(line); },
        [] { return Trim(door.bbsName); }),
    TextLine(2, &DoorState::sysopFirstName),
    TextLine(3, &DoorState::sysopLastName),
    TextLine(4, &DoorState::portText),
    TextLine(5, &DoorState::dorinfoBaudText).Also(SpeedThenPort),
    TextLine(6, &DoorState::recordLockingText),
    TextLine(7, &DoorState::userFirstName),
    TextLine(8, &DoorState::userLastName).Also([](const std::string& line) {
      door.userName = door.userFirstName + " " + line;
    }),
    TextLine(9, &DoorState::userCity),
    TextLine(10, &DoorState::graphicsMode).Also([](const std::string& line) {
      door.graphicsOn = LTrim(line) == "1" ? -1 : 0;
    }),
    NumberLine(11, &DoorState::securityLevel),
    MinutesLeftLine(12),
};
static_assert(EveryLineInOrder(kRows) && std::size(kRows) == 12);

// Each line is converted, as it is, when it is read.
constexpr TextFormat kDorinfo{.rows = kRows, .pauseSeconds = 3, .red = true};

}  // namespace

const TextFormat& DorinfoFormat() { return kDorinfo; }

void ReadDorinfo() {
  door.dorinfoRead = 1;
  ReadTextFormat(kDorinfo);
  // The node is the digit of a bare DORINFOn.DEF name.
  door.nodeNumber = door.dropFilePath.size() >= 8 ? NumberField(door.dropFilePath.substr(7, 1)) : 0;
  if (door.nodeNumber == 0) door.nodeNumber = 1;
  door.screenOn = -1;
  door.lockedSpeed = door.connectSpeed;
  door.callTime = ClockHHMM();
  door.callTimeMinutes = MinutesOfHHMM(door.callTime);
  door.timesOn = 1;
  door.lastDateCalled = "01-01-80";
}

void WriteDorinfo() { WriteTextFormat(kDorinfo); }
