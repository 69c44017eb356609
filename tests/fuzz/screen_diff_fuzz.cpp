// Two screens the door's bytes draw on its copy of the caller's screen:
// what the diff output sends for the second, applied by a UTF-8 caller's
// terminal (libvterm) showing the first, gives the second. The first byte
// says where the bytes for the first screen end.
#include <string>
#include <string_view>

#include "term/screen_diff.h"
#include "term/terminal_model.h"
#include "term/utf8.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/caller_terminal.h"

ZV_FUZZ_TARGET(ScreenDiff) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = bytes.size() * data[0] / 255;
  TerminalModel door;
  door.Write(bytes.substr(0, cut));
  const Screen shown = door.View();
  door.Write(bytes.substr(cut));
  const Screen& target = door.View();
  CheckScreen(target);

  CallerTerminal caller(CallerSet::kUtf8);
  Utf8Encoder encoder;
  TermPen pen;
  const auto feed = [&](const std::string& sent) {
    std::string utf8;
    encoder.Append(sent, utf8);
    caller.Feed(utf8);
  };
  feed(RenderScreenDiff(nullptr, shown, pen));
  ZV_FUZZ_CHECK(Differences(caller, AsDiffOutputDrawsIt(shown), 1, Screen::kRows).empty());
  feed(RenderScreenDiff(&shown, target, pen));
  ZV_FUZZ_CHECK(Differences(caller, AsDiffOutputDrawsIt(target), 1, Screen::kRows).empty());
  return 0;
}
