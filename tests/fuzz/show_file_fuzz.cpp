// A display file of any bytes shown to a remote ANSI caller, who answers
// the page pauses with whatever follows the file in the input.
#include "bulletin/show_file.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

ZV_FUZZ_TARGET(ShowFile) {
  const auto [file, answers] = SplitInput(data, size);
  DoorHarness h;
  h.PrepareCaller(true);
  if (h.Run(DoorInit)) return 0;
  door.ansiOn = -1;
  h.WriteFile("FUZZ.ANS", file);
  for (char key : answers) h.Caller(std::string(1, key));
  std::string name = " FUZZ.ANS ";
  h.Run([&] { ShowFile(name); });
  CheckScreen(h.screen());
  CheckStatusRows(h.screen());
  return 0;
}
