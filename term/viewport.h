// The sysop's terminal can be any size: a viewport maps the 80x25 local
// screen onto it as a Frame, which RenderFrame draws.
#pragma once

#include "term/render.h"
#include "term/screen.h"

struct TermSize {
  int rows = Screen::kRows;
  int cols = Screen::kCols;
  bool operator==(const TermSize&) const = default;
};

class Viewport {
 public:
  // The screen as a terminal of `size` shows it. From 25 rows up it is the
  // screen itself. With fewer, the status rows take the terminal's last two
  // rows and the rows above them show a window of the text rows 1-23 that
  // follows the cursor, so the caller's current line stays in view. Columns
  // past the terminal's last are cut, never wrapped.
  Frame Map(const Screen& screen, TermSize size);
  // The same into `frame`, reusing its storage.
  void Map(const Screen& screen, TermSize size, Frame& frame);
  // The first text row in view.
  int Top() const { return top_; }

 private:
  int top_ = 1;
};
