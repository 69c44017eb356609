// A DOOR32.SYS of any bytes read at start-up and, when it reads, written
// back and read again: the same caller, the new minutes.
#include "dropfile/door32_sys.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

ZV_FUZZ_TARGET(Door32Sys) {
  DoorHarness h;
  h.WriteFile("DOOR32.SYS", std::string_view(reinterpret_cast<const char*>(data), size));
  door.dropFilePath = "DOOR32.SYS";
  const bool ended = h.RunTrapped(ReadDoor32Sys);
  CheckReaderEnd(h, ended, {62, 6, 68});
  if (ended) return 0;
  const DoorState read = door;
  door.timeLeftNow = 1234;
  ZV_FUZZ_CHECK(!h.RunTrapped(WriteDoor32Sys));
  door = DoorState{};
  door.dropFilePath = "DOOR32.SYS";
  ZV_FUZZ_CHECK(!h.RunTrapped(ReadDoor32Sys));
  ZV_FUZZ_CHECK(door.minutesLeft == 1234);
  ZV_FUZZ_CHECK(door.userName == read.userName);
  ZV_FUZZ_CHECK(door.aliasName == read.aliasName);
  ZV_FUZZ_CHECK(door.securityLevel == read.securityLevel);
  ZV_FUZZ_CHECK(door.nodeNumber == read.nodeNumber);
  return 0;
}
