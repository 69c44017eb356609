// Turns one frame of the local screen into another on the sysop's terminal:
// the bytes that redraw only the cells that changed, with SGR colours, CP437
// shown as UTF-8. A cell's byte is always drawn as its glyph, never sent as
// a control code.
#pragma once

#include <string>
#include <vector>

#include "term/screen.h"

// What a terminal of any size shows of the screen: at most 25 rows by 80
// columns of cells from its top-left corner, and the cursor.
struct Frame {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;
  int cursorRow = 1;
  int cursorCol = 1;
  bool cursorVisible = true;

  const Cell& At(int row, int col) const { return cells[(row - 1) * cols + (col - 1)]; }
  int Row() const { return cursorRow; }
  int Col() const { return cursorCol; }
  bool CursorVisible() const { return cursorVisible; }
  // The characters of one row, trailing blanks removed.
  std::string RowText(int row) const;
};

// The bytes that turn a terminal showing `previous` into one showing
// `next`. With no previous frame, or one of another size, the terminal is
// cleared and every cell drawn. Autowrap is assumed off.
std::string RenderFrame(const Frame* previous, const Frame& next);
// Bell bytes for `count` rings; a burst rings a few times, not for as long.
std::string BellBytes(int count);
