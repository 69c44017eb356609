// A sysop's terminal showing the local screen at whatever size it has:
// what it shows is kept, so an update draws only what changed, a resize or
// Ctrl-L draws every cell. Used by the door's own terminal and by an
// attached console alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/keys.h"
#include "term/screen.h"
#include "term/viewport.h"

class ConsoleView {
 public:
  // The terminal's size; the next Draw draws every cell.
  void SetSize(TermSize size);
  TermSize Size() const { return size_; }
  // The terminal's content is unknown (Ctrl-L, a shell drew over it).
  void Invalidate() { haveShown_ = false; }
  // The bytes that make the terminal show `screen`, with its new bells.
  std::string Draw(const Screen& screen);
  // What the terminal shows now.
  const Frame& Shown() const { return shown_; }

 private:
  TermSize size_;
  Viewport viewport_;
  Frame shown_;
  Frame next_;
  bool haveShown_ = false;
  int bellsRung_ = 0;
};

// The control keys the console keeps for itself.
constexpr char kRedrawKey = '\x0C';  // Ctrl-L
constexpr char kDetachKey = '\x1D';  // Ctrl-]

struct ConsoleInput {
  bool redraw = false;  // Ctrl-L came
  bool detach = false;  // Ctrl-] came: the bytes after it were not taken
};

// Decodes what the sysop typed into keys for the door. Ctrl-L asks for a
// redraw instead of reaching the door; Ctrl-] ends the input when
// `detachKey` is set, and is an ordinary key otherwise.
ConsoleInput TakeConsoleBytes(std::string_view bytes, bool detachKey, KeyDecoder& decoder,
                              std::vector<PcKey>& keys);
