// A DOOR.SYS of any bytes read at start-up.
#include "dropfile/door_sys.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

ZV_FUZZ_TARGET(DoorSys) {
  DoorHarness h;
  h.WriteFile("DOOR.SYS", std::string_view(reinterpret_cast<const char*>(data), size));
  door.dropFilePath = "DOOR.SYS";
  // True means the reader ended the run instead of returning; both outcomes are accepted, so
  // malformed bytes alone do not fail the target.
  const bool ended = h.RunTrapped(ReadDoorSys);
  CheckReaderEnd(h, ended, {62, 6});
  return 0;
}
