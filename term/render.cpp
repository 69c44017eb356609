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

}  // namespace

std::string RenderScreen(const Screen* previous, const Screen& next, int bellsShown) {
  std::string out;
  if (!previous) out.reserve(Screen::kRows * Screen::kCols * 2);
  // Where the terminal cursor is (row 0: unknown). Past column 80 it is
  // unknown as well: column 81 never matches a cell.
  int atRow = 0;
  int atCol = 0;
  int sentAttr = -1;  // the terminal's attribute is unknown until we send one
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Cell& cell = next.At(r, c);
      if (previous && previous->At(r, c) == cell) continue;
      if (r != atRow || c != atCol) AppendCup(out, r, c);
      if (cell.attr != sentAttr) {
        AppendSgr(out, cell.attr);
        sentAttr = cell.attr;
      }
      out += Cp437ToUtf8(cell.ch);
      atRow = r;
      atCol = c + 1;
    }
  }

  const bool drew = !out.empty();
  const bool moved = !previous || previous->Row() != next.Row() || previous->Col() != next.Col();
  if ((drew || moved) && (atRow != next.Row() || atCol != next.Col())) {
    AppendCup(out, next.Row(), next.Col());
  }
  if (!previous || previous->CursorVisible() != next.CursorVisible()) {
    out += next.CursorVisible() ? "\x1b[?25h" : "\x1b[?25l";
  }
  const int bells = std::min(next.Bells() - bellsShown, kMaxBells);
  if (bells > 0) out.append(static_cast<size_t>(bells), '\a');
  return out;
}
