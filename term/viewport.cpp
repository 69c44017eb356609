/*
 * Picks a source screen row for each terminal row, then copies the cells and places the cursor.
 * The first text row in view is kept between calls, so the window moves only as far as the cursor
 * forces it.
 */
#include "term/viewport.h"

#include <algorithm>
#include <array>

namespace {
constexpr int kTextRows = 23;  // rows 24 and 25 are the status rows
}  // namespace

Frame Viewport::Map(const Screen& screen, TermSize size) {
  Frame frame;
  Map(screen, size, frame);
  return frame;
}

void Viewport::Map(const Screen& screen, TermSize size, Frame& frame) {
  frame.rows = std::clamp(size.rows, 1, Screen::kRows);
  frame.cols = std::clamp(size.cols, 1, Screen::kCols);
  frame.cells.resize(static_cast<size_t>(frame.rows * frame.cols));

  // Terminal row r shows screen row source[r - 1].
  std::array<int, Screen::kRows> source{};
  const int statusShown = std::min(frame.rows, Screen::kRows - kTextRows);
  const int textShown = frame.rows - statusShown;
  const int cursor = screen.Row();
  if (cursor <= kTextRows && textShown > 0) {
    if (cursor < top_) top_ = cursor;
    if (cursor > top_ + textShown - 1) top_ = cursor - textShown + 1;
  }
  // With 8 text rows top_ can reach 23 - 8 + 1 = 16, so the window ends at row 23; the max keeps
  // the bound at 23 when no text row fits.
  top_ = std::clamp(top_, 1, kTextRows - std::max(textShown, 1) + 1);
  for (int r = 1; r <= textShown; ++r) source[r - 1] = top_ + r - 1;
  for (int r = textShown + 1; r <= frame.rows; ++r) {
    // On a terminal of 10 rows, row 9 shows 25 - (10 - 9) = 24 and row 10 shows 25.
    source[r - 1] = Screen::kRows - (frame.rows - r);
  }

  frame.cursorVisible = screen.CursorVisible();
  frame.cursorRow = 0;
  for (int r = 1; r <= frame.rows; ++r) {
    for (int c = 1; c <= frame.cols; ++c) {
      frame.cells[static_cast<size_t>((r - 1) * frame.cols + (c - 1))] =
          screen.At(source[r - 1], c);
    }
    if (source[r - 1] == cursor) frame.cursorRow = r;
  }
  if (frame.cursorRow == 0) {
    // The cursor's row is not in view (only status rows fit).
    frame.cursorRow = frame.rows;
    frame.cursorVisible = false;
  }
  frame.cursorCol = std::min(screen.Col(), frame.cols);
}
