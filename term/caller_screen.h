// The caller's screen kept as cells, for slow lines: the door's bytes are
// drawn on a copy of the caller's screen, and only what changed since the
// caller last saw it is sent, when the door is about to wait. Exact output
// keeps one too, for the bursts it holds back (port.h).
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
  // Bytes that go out as they are, for a caller whose screen stays known:
  // drawn on the copy, which then is what the caller has. Returns what must
  // go out: what an earlier drawing still owes, then the bytes.
  std::string Exact(std::string_view bytes);
  // A drawing waits to be sent.
  bool Owed() const { return dirty_; }
  // What turns the caller's screen into the copy (empty when they agree).
  std::string Flush();
  const Screen& Drawn() const { return drawn_.View(); }

 private:
  TerminalModel drawn_;
  Screen shown_;
  bool shownKnown_ = false;
  bool dirty_ = false;
  // The caller drew everything on the copy itself (Exact): shown_ is taken
  // from the copy only when a drawing next starts, not at every write.
  bool shownIsDrawn_ = false;
  TermPen pen_;
};
