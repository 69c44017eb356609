// A DORINFO1.DEF of any bytes read at start-up.
#include "dropfile/dorinfo_def.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

ZV_FUZZ_TARGET(Dorinfo) {
  DoorHarness h;
  h.WriteFile("DORINFO1.DEF", std::string_view(reinterpret_cast<const char*>(data), size));
  door.dropFilePath = "DORINFO1.DEF";
  const bool ended = h.RunTrapped(ReadDorinfo);
  // A logged error passes only as 62 or 6; if the reader returned normally, the set is unused and
  // no log may exist.
  CheckReaderEnd(h, ended, {62, 6});
  return 0;
}
