#include "dropfile/dorinfo_def.h"

#include <string>
#include <vector>

#include "dropfile/drop_text.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

// Line 4: "COM0" is the board's own keyboard; an unknown port is taken as
// the first one and leaves the mode as it was.
void ApplyPort(const std::string& port) {
  door.comPort = 1;
  if (port == "COM0") {
    door.localMode = 1;
    door.connectSpeed = "LOCAL";
    return;
  }
  for (int16_t n = 1; n <= 4; ++n) {
    if (port == "COM" + std::to_string(n)) {
      door.localMode = 0;
      door.comPort = n;
    }
  }
}

}  // namespace

void ReadDorinfo() {
  door.dorinfoRead = 1;
  DropLineReader at(3, true);

  door.bbsName = Trim(at(1));
  door.sysopFirstName = at(2);
  door.sysopLastName = at(3);
  door.portText = at(4);
  door.dorinfoBaudText = at(5);
  if (const size_t blank = at(5).find(' '); blank != std::string::npos) {
    door.connectSpeed = at(5).substr(0, blank);
  }
  // After the speed, so that "COM0" makes the call local whatever it says.
  ApplyPort(at(4));
  door.recordLockingText = at(6);
  door.userFirstName = at(7);
  door.userLastName = at(8);
  door.userName = at(7) + " " + at(8);
  door.userCity = at(9);
  door.graphicsMode = at(10);
  door.graphicsOn = LTrim(at(10)) == "1" ? -1 : 0;
  door.securityLevel = NumberField(at(11));
  door.minutesLeft = NumberField(at(12));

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

void WriteDorinfo() {
  WriteDropLines({
      Trim(door.bbsName),
      door.sysopFirstName,
      door.sysopLastName,
      door.portText,
      door.dorinfoBaudText,
      door.recordLockingText,
      door.userFirstName,
      door.userLastName,
      door.userCity,
      door.graphicsMode,
      std::to_string(door.securityLevel),
      std::to_string(door.timeLeftNow),
  });
}
