#include "term/render.h"

#include <algorithm>

#include "term/cp437.h"
#include "term/pc_colors.h"

namespace {

// A burst of bells rings a few times, not for as long as the burst lasted.
constexpr int kMaxBells = 3;

void AppendCup(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

// A full SGR (reset first), so it holds whatever the terminal had before.
void AppendSgr(std::string& out, uint8_t attr) {
  const int fg = attr & 0x0F;
  out += "\x1b[0;";
  out += std::to_string((fg < 8 ? 30 : 90) + pc::AnsiOf(fg));
  out += ';';
  out += std::to_string(40 + pc::AnsiOf(attr >> 4));
  if (attr & 0x80) out += ";5";
  out += 'm';
}

// The cells of `next` that differ from `previous` (all of them when it is
// null), then the cursor.
void AppendCells(std::string& out, const Frame* previous, const Frame& next, int rows, int cols) {
  // Where the terminal cursor is (row 0: unknown). Past the last column it
  // is unknown as well: that column never matches a cell.
  int atRow = 0;
  int atCol = 0;
  int sentAttr = -1;  // the terminal's attribute is unknown until we send one
  const size_t before = out.size();
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Cell& cell = next.At(r, c);
      if (previous && previous->At(r, c) == cell) continue;
      if (r != atRow || c != atCol) AppendCup(out, r, c);
      if (cell.attr != sentAttr) {
        AppendSgr(out, cell.attr);
        sentAttr = cell.attr;
      }
      AppendGlyphUtf8(cell.ch, out);
      atRow = r;
      atCol = c + 1;
    }
  }

  const bool drew = out.size() != before;
  const bool moved = !previous || previous->Row() != next.Row() || previous->Col() != next.Col();
  if ((drew || moved) && (atRow != next.Row() || atCol != next.Col())) {
    AppendCup(out, next.Row(), next.Col());
  }
  if (!previous || previous->CursorVisible() != next.CursorVisible()) {
    out += next.CursorVisible() ? "\x1b[?25h" : "\x1b[?25l";
  }
}

}  // namespace

std::string Frame::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string RenderFrame(const Frame* previous, const Frame& next) {
  if (previous && (previous->rows != next.rows || previous->cols != next.cols)) previous = nullptr;
  std::string out;
  if (!previous) {
    out.reserve(static_cast<size_t>(next.rows * next.cols * 2 + 16));
    // Cells past the frame (a terminal larger than 80x25) must not keep old text.
    out += "\x1b[0m\x1b[2J";
  }
  AppendCells(out, previous, next, next.rows, next.cols);
  return out;
}

std::string BellBytes(int count) {
  return std::string(static_cast<size_t>(std::clamp(count, 0, kMaxBells)), '\a');
}
