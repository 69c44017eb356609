// The caller's screen kept as cells, for slow lines: the door's bytes are
// drawn on a copy of the caller's screen, and only what changed since the
// caller last saw it is sent, when the door is about to wait.
#pragma once

#include <string>
#include <string_view>

#include "term/screen.h"
#include "term/screen_diff.h"
#include "term/terminal_model.h"

class CallerScreen {
 public:
  // Bytes for an ANSI caller: drawn on the copy. Returns what must go out
  // now: each bell and cursor-position query, after the drawing before it.
  std::string Draw(std::string_view bytes);
  // Bytes for a caller without ANSI go out as they are; the caller's
  // screen is unknown afterwards, so the next drawing starts afresh.
  std::string Pass(std::string_view bytes);
  // What turns the caller's screen into the copy (empty when they agree).
  std::string Flush();
  const Screen& Drawn() const { return drawn_.View(); }

 private:
  TerminalModel drawn_;
  Screen shown_;
  bool shownKnown_ = false;
  bool dirty_ = false;
  TermPen pen_;
};
