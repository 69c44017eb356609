// GetInput fed an arbitrary stream from the caller and from the keyboard.
#include "frame/input.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/door_harness.h"

ZV_FUZZ_TARGET(GetInput) {
  const auto [caller, sysop] = SplitInput(data, size);
  DoorHarness h;
  h.PrepareCaller(true);
  if (h.Run(DoorInit)) return 0;
  // The bytes come in small bursts, with time passing between them.
  for (size_t i = 0; i < std::max(caller.size(), sysop.size()); i += 7) {
    if (i < caller.size()) h.Caller(caller.substr(i, 7));
    if (i < sysop.size()) h.Sysop(sysop.substr(i, 7));
    h.Advance(static_cast<double>(i % 5));
  }
  h.Run([] {
    for (int answer = 0; answer < 20; ++answer) {
      GetInput(answer % 3, answer % 2 == 0 ? 120 : 0);
    }
  });
  CheckScreen(h.screen());
  ZV_FUZZ_CHECK(door.curCol >= -200 && door.curRow >= 0);
  return 0;
}
