// A display file's bytes painted onto the local screen.
#include "term/ansi.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

ZV_FUZZ_TARGET(Ansi) {
  Screen screen;
  screen.SetWindow(1, 23);
  for (int col = 1; col <= Screen::kCols; ++col) screen.Put(24, col, Cell{'s', 0x70});
  AnsiPainter painter;
  painter.Write(screen, std::string_view(reinterpret_cast<const char*>(data), size));
  CheckScreen(screen);
  // The status rows below the window are never painted over.
  for (int col = 1; col <= Screen::kCols; ++col)
    ZV_FUZZ_CHECK((screen.At(24, col) == Cell{'s', 0x70}));
  return 0;
}
