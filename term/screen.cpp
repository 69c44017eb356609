/*
 * Printed bytes become cells at the cursor, and a line break scrolls the window once its last row
 * is reached. Cell, cursor and bell changes take a new version number from a counter all screens
 * share; setting colours takes none, as no cell changes until something is drawn.
 */
#include "term/screen.h"

#include <algorithm>

namespace {
// Every change of every screen takes the next number.
uint64_t lastVersion = 0;
}  // namespace

void Screen::Changed() { version_ = ++lastVersion; }

void Screen::SetColors(int fg, int bg) {
  // Foreground 30 on background 1 gives 14 | 0x10 | 0x80 = 0x9E.
  const int blink = (fg & 16) ? 0x80 : 0;
  attr_ = static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | blink);
}

void Screen::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  // Clamped after top, so the window keeps at least one row.
  bottom = std::clamp(bottom, top, kRows);
  top_ = top;
  bottom_ = bottom;
  Locate(row_, col_);
}

void Screen::Locate(int row, int col) {
  row_ = std::clamp(row, top_, bottom_);
  col_ = std::clamp(col, 1, kCols);
  wrapPending_ = false;
  Changed();
}

void Screen::SetCursorRaw(int row, int col, bool wrapPending) {
  // Bounded by the screen, not the window, so the cursor may stand outside the window.
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  wrapPending_ = wrapPending;
  Changed();
}

void Screen::Put(int row, int col, Cell cell) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[Index(row, col)] = cell;
  Changed();
}

void Screen::ScrollUp() {
  // Top down, so each row is copied before it is overwritten.
  for (int r = top_; r < bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) cells_[Index(r, c)] = cells_[Index(r + 1, c)];
  }
  for (int c = 1; c <= kCols; ++c) cells_[Index(bottom_, c)] = Cell{' ', attr_};
  Changed();
}

void Screen::NewLine() {
  wrapPending_ = false;
  col_ = 1;
  // A cursor set below the window is brought back to its last row here.
  if (row_ >= bottom_) {
    row_ = bottom_;
    ScrollUp();
  } else {
    ++row_;
  }
  Changed();
}

void Screen::PutGlyph(uint8_t ch) {
  if (wrapPending_) NewLine();
  cells_[Index(row_, col_)] = Cell{ch, attr_};
  if (col_ == kCols) {
    wrapPending_ = true;
  } else {
    ++col_;
  }
  Changed();
}

void Screen::Print(std::string_view text) {
  for (char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch == 7) {
      Bell();
    } else if (ch == 29) {
      wrapPending_ = false;
      if (col_ > 1) --col_;
      Changed();
    } else {
      PutGlyph(ch);
    }
  }
}

void Screen::ClearWindow() {
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) cells_[Index(r, c)] = Cell{' ', attr_};
  }
  row_ = top_;
  col_ = 1;
  wrapPending_ = false;
  Changed();
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= kCols; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  // On a blank row npos + 1 wraps to 0, which erases everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
