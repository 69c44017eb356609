// PCBOARD.SYS, PCBOARD.DAT and the user file, all of any bytes. The user
// file's path on line 29 is kept pointing into the scratch directory.
#include "dropfile/pcboard_sys.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

namespace {
// Line 29 is replaced whatever ends the lines (CR LF, LF or CR), as the
// reader counts them.
std::string WithUserFileOnLine29(const std::string& dat) {
  std::string out;
  size_t start = 0;
  for (int line = 1; start < dat.size(); ++line) {
    size_t end = dat.find_first_of("\r\n", start);
    if (end == std::string::npos) end = dat.size();
    size_t next = end;
    if (next < dat.size()) next += dat.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    out += line == 29 ? std::string("USERS") : dat.substr(start, end - start);
    out += dat.substr(end, next - end);
    start = next;
  }
  return out;
}
}  // namespace

ZV_FUZZ_TARGET(Pcboard) {
  const auto [record, rest] = SplitInput(data, size);
  const std::string restBytes = rest;
  const auto [dat, users] =
      SplitInput(reinterpret_cast<const uint8_t*>(restBytes.data()), restBytes.size());
  DoorHarness h;
  h.WriteFile("PCBOARD.SYS", record);
  h.WriteFile("PCBOARD.DAT", WithUserFileOnLine29(dat));
  h.WriteFile("USERS", users);
  door.dropFilePath = "PCBOARD.SYS";
  const bool ended = h.RunTrapped(ReadPcboardSys);
  CheckReaderEnd(h, ended, {53, 62, 63, 6}, door.connectSpeed.empty());
  return 0;
}
