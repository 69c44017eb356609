#include "term/screen_diff.h"

#include <array>

#include "term/pc_colors.h"

namespace {

constexpr int kRows = Screen::kRows;
constexpr int kCols = Screen::kCols;
// The digit of a PC colour's ANSI colour number.
char AnsiDigit(int colour) { return static_cast<char>('0' + pc::AnsiOf(colour)); }
constexpr uint8_t kBold = 0x08;
constexpr uint8_t kBlink = 0x80;

std::string Csi(int count, char final) {
  std::string s = "\x1b[";
  if (count != 1) s += std::to_string(count);
  s += final;
  return s;
}

std::string Cup(int row, int col) {
  std::string s = "\x1b[";
  if (row != 1) s += std::to_string(row);
  if (col != 1) {
    s += ';';
    s += std::to_string(col);
  }
  s += 'H';
  return s;
}

const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

// The SGR code that gives the next glyph attribute `attr`. Bold and blink
// are switched off only by a reset, which every ANSI terminal knows; a
// reset names both colours, since the terminal's own (its theme's) need
// not be grey on black.
std::string Sgr(const TermPen& pen, uint8_t attr) {
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  const bool bold = attr & kBold;
  const bool blink = attr & kBlink;
  std::string reset = "\x1b[0";
  if (bold) reset += ";1";
  if (blink) reset += ";5";
  reset += {';', '3', AnsiDigit(fg), ';', '4', AnsiDigit(bg), 'm'};
  if (!pen.attrKnown) return reset;
  if (pen.attr == attr) return {};
  if (((pen.attr & kBold) && !bold) || ((pen.attr & kBlink) && !blink)) return reset;
  std::string parts;
  const auto add = [&parts](std::string_view part) {
    if (!parts.empty()) parts += ';';
    parts += part;
  };
  if (bold && !(pen.attr & kBold)) add("1");
  if (blink && !(pen.attr & kBlink)) add("5");
  if (fg != (pen.attr & 7)) add(std::string{'3', AnsiDigit(fg)});
  if (bg != ((pen.attr >> 4) & 7)) add(std::string{'4', AnsiDigit(bg)});
  return Shorter("\x1b[" + parts + "m", reset);
}

class Emitter {
 public:
  Emitter(Screen& work, TermPen& pen, std::string& out) : work_(work), pen_(pen), out_(out) {}

  void SetAttr(uint8_t attr) {
    out_ += Sgr(pen_, attr);
    pen_.attr = attr;
    pen_.attrKnown = true;
  }

  void MoveTo(int row, int col) {
    if (pen_.placeKnown && pen_.row == row && pen_.col == col) return;
    std::string best = Cup(row, col);
    if (pen_.placeKnown) {
      const int r0 = pen_.row;
      const int c0 = pen_.col;
      std::string vertical;
      if (row > r0) vertical = Csi(row - r0, 'B');
      if (row < r0) vertical = Csi(r0 - row, 'A');
      best = Shorter(best, vertical + Across(row, c0, col));
      // CR LF lands in column 1 and cannot scroll: the row below exists.
      if (row > r0 && row - r0 <= 2) {
        std::string down;
        for (int i = r0; i < row; ++i) down += "\r\n";
        best = Shorter(best, down + Across(row, 1, col));
      }
    }
    out_ += best;
    pen_.placeKnown = true;
    pen_.row = row;
    pen_.col = col;
  }

  void Glyph(int row, int col, Cell cell) {
    MoveTo(row, col);
    SetAttr(cell.attr);
    // A form feed's glyph (from a display file) is drawn blank: the byte
    // itself would clear a BBS terminal's screen and move xterm's cursor.
    out_.push_back(cell.ch == '\f' ? ' ' : static_cast<char>(cell.ch));
    work_.Put(row, col, cell);
    // Terminals disagree on where the cursor is after the last column.
    if (col == kCols) {
      pen_.placeKnown = false;
    } else {
      pen_.col = col + 1;
    }
  }

 private:
  // Along `row` from column `from` to `to`: a move, or, for a short gap in
  // the current colour, the gap's own glyphs again.
  std::string Across(int row, int from, int to) const {
    if (to == from) return {};
    if (to < from) {
      const std::string back = Csi(from - to, 'D');
      const std::string bs(static_cast<size_t>(from - to), '\b');
      return Shorter(Shorter(back, bs), "\r" + Across(row, 1, to));
    }
    std::string best = Csi(to - from, 'C');
    if (pen_.attrKnown && to - from < static_cast<int>(best.size())) {
      std::string gap;
      for (int c = from; c < to; ++c) {
        const Cell& cell = work_.At(row, c);
        if (cell.attr != pen_.attr) return best;
        gap.push_back(cell.ch == '\f' ? ' ' : static_cast<char>(cell.ch));
      }
      best = gap;
    }
    return best;
  }

  Screen& work_;
  TermPen& pen_;
  std::string& out_;
};

int Differences(const Screen& a, const Screen& b) {
  int n = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) n += a.At(r, c) == b.At(r, c) ? 0 : 1;
  }
  return n;
}

// The attribute most blank cells of `screen` have: the colour to clear
// with. `cleared` gets how many cells differ from a screen cleared in it.
uint8_t CommonBlank(const Screen& screen, int& cleared) {
  std::array<int, 256> count{};
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = screen.At(r, c);
      if (cell.ch == ' ') ++count[cell.attr];
    }
  }
  int best = 0x07;
  for (int a = 0; a < 256; ++a) {
    if (count[a] > count[best]) best = a;
  }
  cleared = kRows * kCols - count[best];
  return static_cast<uint8_t>(best);
}

Screen Blanked(uint8_t attr) {
  Screen s;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) s.Put(r, c, Cell{' ', attr});
  }
  return s;
}

}  // namespace

std::string RenderScreenDiff(const Screen* shown, const Screen& target, TermPen& pen) {
  std::string out;
  int cleared = 0;
  const uint8_t blank = CommonBlank(target, cleared);
  Screen work = shown ? *shown : Screen{};
  Emitter paint(work, pen, out);
  // Clearing first pays when most of what differs would be drawn as blanks.
  constexpr int kClearCost = 12;
  if (!shown || cleared + kClearCost < Differences(work, target)) {
    paint.SetAttr(blank);
    out += "\x1b[2J";
    work = Blanked(blank);
    pen.placeKnown = false;  // some terminals home the cursor, some do not
  }
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& want = target.At(r, c);
      if (work.At(r, c) == want) continue;
      if (want.ch == ' ') {
        // The rest of the row blank in one colour: erase it in one code.
        int changed = 0;
        int k = c;
        for (; k <= kCols && target.At(r, k) == want; ++k) changed += work.At(r, k) == want ? 0 : 1;
        constexpr int kEraseCost = 3;
        if (k > kCols && changed > kEraseCost) {
          paint.MoveTo(r, c);
          paint.SetAttr(want.attr);
          out += "\x1b[K";
          for (k = c; k <= kCols; ++k) work.Put(r, k, want);
          break;
        }
      }
      paint.Glyph(r, c, want);
    }
  }
  paint.MoveTo(target.Row(), target.Col());
  return out;
}
