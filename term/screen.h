// The local 80x25 text screen: CP437 cells with PC colours, a cursor and a
// scrolling text window. It is plain storage; nothing here talks to a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A cell's attribute is the PC text attribute: bits 0-3 foreground,
// bits 4-6 background, bit 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Foreground 0-15, plus 16 for blinking; background 0-7.
  void SetColors(int fg, int bg);
  void SetAttr(uint8_t attr) { attr_ = attr; }
  uint8_t Attr() const { return attr_; }

  // Rows top..bottom (1-25) scroll; printing and clearing stay inside them.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // Moves the cursor; a row outside the window is brought to its nearest
  // edge and a column into 1..80, so a stray position never fails.
  void Locate(int row, int col);
  void ShowCursor(bool visible) {
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    Changed();
  }

  // Prints bytes as CP437 glyphs at the cursor in the current colours,
  // wrapping after column 80 and scrolling the window at its bottom.
  // Byte 7 rings the bell and byte 29 moves the cursor one column left.
  void Print(std::string_view text);
  // The line break of a print: column 1 of the next row, scrolling at the
  // window's bottom.
  void NewLine();
  // Blanks the window in the current colours; cursor to its top-left.
  void ClearWindow();
  // Scrolls the window up by one row, the new bottom row blank.
  void ScrollUp();
  void Bell() {
    ++bells_;
    Changed();
  }

  // Writes one cell without moving the cursor (used by the ANSI painter).
  void Put(int row, int col, Cell cell);
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }

  int Row() const { return row_; }
  int Col() const { return col_; }
  bool CursorVisible() const { return cursorVisible_; }
  // A print that filled column 80 leaves the wrap pending until the next
  // glyph, so a full last row does not scroll the screen.
  bool WrapPending() const { return wrapPending_; }
  void SetCursorRaw(int row, int col, bool wrapPending);
  int Bells() const { return bells_; }

  // The characters of one row, trailing blanks removed (for tests and logs).
  std::string RowText(int row) const;

  bool operator==(const Screen& other) const { return cells_ == other.cells_; }

  // Changes with everything a terminal would show differently (a cell, the
  // cursor, a bell), to a number no other change has had; a copy keeps its
  // original's. Equal versions mean the same picture, so a view that drew
  // one version need not look at the cells again.
  uint64_t Version() const { return version_; }

 private:
  void Changed();
  static int Index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  void PutGlyph(uint8_t ch);

  std::array<Cell, kRows * kCols> cells_{};
  uint8_t attr_ = 0x07;
  int top_ = 1;
  int bottom_ = kRows;
  int row_ = 1;
  int col_ = 1;
  bool cursorVisible_ = true;
  bool wrapPending_ = false;
  uint64_t version_ = 0;
  int bells_ = 0;
};
