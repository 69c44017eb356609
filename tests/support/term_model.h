// A terminal of any size as far as the console's renderer may use it:
// CUP, ED 2, full SGR, cursor visibility, autowrap off, BEL and UTF-8
// glyphs. Anything else, or a move or glyph outside the terminal, is
// recorded as a fault.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/screen.h"

// The PC attribute of a full SGR, "0;fg;bg" with an optional ";5" (the
// numbers after the leading 0 in `n`); what does not fit goes to `faults`.
int SgrAttribute(const std::vector<int>& n, std::vector<std::string>& faults);

class TermModel {
 public:
  TermModel(int rows, int cols);
  // A resize keeps nothing: the test fills the cells with `fill` so a
  // redraw that skips a cell shows.
  void Resize(int rows, int cols, Cell fill = Cell{'#', 0x4E});
  void Feed(std::string_view bytes);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  const Cell& At(int row, int col) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  // The row's characters as CP437 bytes, trailing blanks removed.
  std::string RowText(int row) const;
  int row() const { return row_; }
  int col() const { return col_; }
  bool visible() const { return visible_; }
  int bells() const { return bells_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  void Csi(const std::string& params, char final);
  void Glyph(char32_t cp);

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  int row_ = 0;  // 0: unknown
  int col_ = 0;
  int attr_ = -1;
  bool visible_ = true;
  int bells_ = 0;
  std::vector<std::string> faults_;
  // Bytes of an unfinished sequence or glyph, kept for the next Feed.
  std::string partial_;
};
