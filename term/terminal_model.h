// A caller's ANSI terminal as the door sees it: the bytes sent to it
// painted onto an 80x25 screen. NUL is dropped, as terminals do; every
// other byte is painted the way the local ANSI console paints it.
#pragma once

#include <string_view>

#include "term/ansi.h"
#include "term/screen.h"

class TerminalModel {
 public:
  void Write(std::string_view bytes);
  const Screen& View() const { return screen_; }

 private:
  Screen screen_;
  AnsiPainter painter_;
};
