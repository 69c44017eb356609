// A CALLINFO.BBS of any bytes read at start-up.
#include "dropfile/callinfo_bbs.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

ZV_FUZZ_TARGET(Callinfo) {
  DoorHarness h;
  h.WriteFile("CALLINFO.BBS", std::string_view(reinterpret_cast<const char*>(data), size));
  door.dropFilePath = "CALLINFO.BBS";
  const bool ended = h.RunTrapped(ReadCallinfo);
  // With silentEnd left false, an end that wrote no JAMBIK.ERR must show "Error reading " on the
  // local screen, or the check aborts.
  CheckReaderEnd(h, ended, {62, 6});
  return 0;
}
