#include "term/viewport.h"

#include <algorithm>

#include "term/cp437.h"

namespace {

constexpr int kTextRows = 23;  // rows 24 and 25 are the status rows
// PC colour numbers (blue is 1, red is 4) in ANSI order (red is 1, blue is 4).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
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
  out += std::to_string((fg < 8 ? 30 : 90) + kPcToAnsi[fg & 7]);
  out += ';';
  out += std::to_string(40 + kPcToAnsi[(attr >> 4) & 7]);
  if (attr & 0x80) out += ";5";
  out += 'm';
}

}  // namespace

std::string Frame::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Frame Viewport::Map(const Screen& screen, TermSize size) {
  Frame frame;
  frame.rows = std::clamp(size.rows, 1, Screen::kRows);
  frame.cols = std::clamp(size.cols, 1, Screen::kCols);
  frame.cells.resize(static_cast<size_t>(frame.rows * frame.cols));

  // Terminal row r shows screen row source[r - 1].
  std::vector<int> source(static_cast<size_t>(frame.rows));
  const int statusShown = std::min(frame.rows, Screen::kRows - kTextRows);
  const int textShown = frame.rows == Screen::kRows ? kTextRows : frame.rows - statusShown;
  const int cursor = screen.Row();
  if (cursor <= kTextRows && textShown > 0) {
    if (cursor < top_) top_ = cursor;
    if (cursor > top_ + textShown - 1) top_ = cursor - textShown + 1;
  }
  top_ = std::clamp(top_, 1, kTextRows - std::max(textShown, 1) + 1);
  for (int r = 1; r <= textShown; ++r) source[r - 1] = top_ + r - 1;
  for (int r = textShown + 1; r <= frame.rows; ++r) {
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
  return frame;
}

std::string RenderFrame(const Frame* previous, const Frame& next) {
  if (previous && (previous->rows != next.rows || previous->cols != next.cols)) previous = nullptr;
  std::string out;
  if (!previous) {
    out.reserve(static_cast<size_t>(next.rows * next.cols * 2 + 16));
    out += "\x1b[0m\x1b[2J";
  }
  // Where the terminal cursor is (row 0: unknown). Past the last column it
  // is unknown as well: that column never matches a cell.
  int atRow = 0;
  int atCol = 0;
  int sentAttr = -1;  // the terminal's attribute is unknown until we send one
  for (int r = 1; r <= next.rows; ++r) {
    for (int c = 1; c <= next.cols; ++c) {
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
  const bool moved =
      !previous || previous->cursorRow != next.cursorRow || previous->cursorCol != next.cursorCol;
  if ((drew || moved) && (atRow != next.cursorRow || atCol != next.cursorCol)) {
    AppendCup(out, next.cursorRow, next.cursorCol);
  }
  if (!previous || previous->cursorVisible != next.cursorVisible) {
    out += next.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  }
  return out;
}

std::string BellBytes(int count) {
  return std::string(static_cast<size_t>(std::clamp(count, 0, kMaxBells)), '\a');
}
