// A score list of any bytes merged with a caller's score. The bulletin
// name on line 1 is kept inside the scratch directory.
#include "bulletin/top_ten.h"
#include "frame/error_report.h"
#include "platform/errors.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

ZV_FUZZ_TARGET(TopTen) {
  auto [list, name] = SplitInput(data, size);
  const size_t firstEnd = list.find_first_of("\r\n");
  const std::string first = list.substr(0, firstEnd);
  if (first.find('/') != std::string::npos || first.empty()) {
    list = "FUZZ.BLT" + (firstEnd == std::string::npos ? std::string() : list.substr(firstEnd));
  }
  DoorHarness h;
  ErrorTrap(OnError);
  h.WriteFile("ZELKVON.BUL", list);
  door.programStem = "ZELKVON";
  door.doorTitle = "Zelk Vondo";
  door.userName = name.substr(0, 40);
  double score = static_cast<double>(name.size() * 37 % 400) - 50;
  const bool ended = h.Run([&] { UpdateTopTen(score); });
  if (ended) {
    CheckReaderEnd(h, ended, {62, 64, 70, 75, 76});
    return 0;
  }
  // The list is whole again: its bulletin line and ten entries.
  const std::string rewritten = h.ReadFile("ZELKVON.BUL");
  size_t lines = 0;
  for (size_t at = 0; (at = rewritten.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  ZV_FUZZ_CHECK(lines == 11);
  return 0;
}
