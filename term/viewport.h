// The sysop's terminal can be any size. A viewport maps the 80x25 local
// screen onto it; RenderFrame turns what the terminal shows into what it
// should show, drawing every glyph from the cells.
#pragma once

#include <string>
#include <vector>

#include "term/screen.h"

struct TermSize {
  int rows = Screen::kRows;
  int cols = Screen::kCols;
  bool operator==(const TermSize&) const = default;
};

// What a terminal shows of the screen: at most 25 rows by 80 columns of
// cells from its top-left corner, and the cursor (rows and columns from 1).
struct Frame {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;
  int cursorRow = 1;
  int cursorCol = 1;
  bool cursorVisible = true;

  const Cell& At(int row, int col) const { return cells[(row - 1) * cols + (col - 1)]; }
  // The characters of one row, trailing blanks removed.
  std::string RowText(int row) const;
};

class Viewport {
 public:
  // The screen as a terminal of `size` shows it. From 25 rows up it is the
  // screen itself. With fewer, the status rows take the terminal's last two
  // rows and the rows above them show a window of the text rows 1-23 that
  // follows the cursor, so the caller's current line stays in view. Columns
  // past the terminal's last are cut, never wrapped.
  Frame Map(const Screen& screen, TermSize size);
  // The first text row in view.
  int Top() const { return top_; }

 private:
  int top_ = 1;
};

// The bytes that turn a terminal showing `previous` into one showing
// `next`. With no previous frame, or one of another size, the terminal is
// cleared and every cell drawn. Autowrap is assumed off.
std::string RenderFrame(const Frame* previous, const Frame& next);
// Bell bytes for `count` rings; a burst rings a few times, not for as long.
std::string BellBytes(int count);
