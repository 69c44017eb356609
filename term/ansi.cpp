#include "term/ansi.h"

#include <algorithm>

#include "term/pc_colors.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
// No real display file needs more; a longer sequence is skipped whole.
constexpr size_t kMaxParams = 32;

// The numbers of a CSI parameter string. An empty field is absent, so each
// use picks its own default.
class Params {
 public:
  explicit Params(std::string_view text) {
    if (text.empty()) return;
    int value = -1;
    for (const char c : text) {
      if (c == ';') {
        Push(value);
        value = -1;
      } else if (c >= '0' && c <= '9') {
        value = std::min(std::max(value, 0) * 10 + (c - '0'), 9999);
      }
    }
    Push(value);
  }
  int Count() const { return count_; }
  // The index-th number, `def` when absent, clamped into lo..hi.
  int Get(int index, int def, int lo, int hi) const {
    const int v = index < count_ && values_[index] >= 0 ? values_[index] : def;
    return std::clamp(v, lo, hi);
  }

 private:
  void Push(int value) {
    if (count_ < kMax) values_[count_++] = value;
  }
  static constexpr int kMax = 16;
  int values_[kMax] = {};
  int count_ = 0;
};

void MoveTo(Screen& s, int row, int col) { s.SetCursorRaw(row, col, false); }

// The row below the cursor; at (or below) the window's bottom the window
// scrolls up and the cursor stays on its bottom row.
int LineFeed(Screen& s) {
  if (s.Row() < s.WindowBottom()) return s.Row() + 1;
  s.ScrollUp();
  return s.WindowBottom();
}

// Paints at the cursor with pending wrap, as Screen::Print does, but in the
// painter's attribute.
void PaintGlyph(Screen& s, uint8_t ch, uint8_t attr) {
  int row = s.Row();
  int col = s.Col();
  if (s.WrapPending()) {
    row = LineFeed(s);
    col = 1;
  }
  s.Put(row, col, Cell{ch, attr});
  if (col == Screen::kCols) {
    s.SetCursorRaw(row, col, true);
  } else {
    MoveTo(s, row, col + 1);
  }
}

// Blanks (r1,c1) through (r2,c2) in reading order, on the window's rows only.
void Blank(Screen& s, int r1, int c1, int r2, int c2, uint8_t attr) {
  for (int r = std::max(r1, s.WindowTop()); r <= std::min(r2, s.WindowBottom()); ++r) {
    const int from = r == r1 ? c1 : 1;
    const int to = r == r2 ? c2 : Screen::kCols;
    for (int c = from; c <= to; ++c) s.Put(r, c, Cell{' ', attr});
  }
}

// J: 0 cursor to end of window, 1 window top to cursor, 2 whole window.
void EraseDisplay(Screen& s, int mode, uint8_t attr) {
  const int top = s.WindowTop();
  const int bottom = s.WindowBottom();
  if (mode == 0) Blank(s, s.Row(), s.Col(), bottom, Screen::kCols, attr);
  if (mode == 1) Blank(s, top, 1, s.Row(), s.Col(), attr);
  if (mode == 2) {
    Blank(s, top, 1, bottom, Screen::kCols, attr);
    s.Locate(top, 1);
  }
}

// K: 0 cursor to end of line, 1 start of line to cursor, 2 whole line.
void EraseLine(Screen& s, int mode, uint8_t attr) {
  if (mode > 2) return;
  const int from = mode == 0 ? s.Col() : 1;
  const int to = mode == 1 ? s.Col() : Screen::kCols;
  Blank(s, s.Row(), from, s.Row(), to, attr);
}

}  // namespace

void AnsiPainter::Write(Screen& screen, std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (state_ == State::kEscape) {
      // Only CSI is understood; any other byte after ESC is dropped with it.
      // ESC ESC starts the sequence over.
      state_ = b == '[' ? State::kCsi : b == kEsc ? State::kEscape : State::kGround;
      params_.clear();
      discard_ = false;
      continue;
    }
    if (state_ == State::kCsi) {
      if (b == kCan || b == kSub) {
        state_ = State::kGround;
        continue;
      }
      if (b == kEsc) {
        state_ = State::kEscape;
        continue;
      }
      if ((b >= '0' && b <= '9') || b == ';' || b == '?') {
        if (params_.size() < kMaxParams) {
          params_.push_back(c);
        } else {
          discard_ = true;
        }
        continue;
      }
      if (b >= 0x20 && b <= 0x3F) {  // intermediates and parameter forms we do not know
        discard_ = true;
        continue;
      }
      state_ = State::kGround;
      if (b >= 0x40 && b <= 0x7E) {
        if (!discard_) Csi(screen, c);
        continue;
      }
      // A control or high byte cannot belong to a sequence: it ends the
      // sequence and is handled as text, so no text is swallowed.
    }
    switch (b) {
      case kEsc: state_ = State::kEscape; break;
      case '\r': MoveTo(screen, screen.Row(), 1); break;
      case '\n': {
        const int col = screen.Col();
        MoveTo(screen, LineFeed(screen), col);
        break;
      }
      case '\b': MoveTo(screen, screen.Row(), std::max(screen.Col() - 1, 1)); break;
      case '\t':
        MoveTo(screen, screen.Row(), std::min((screen.Col() - 1) / 8 * 8 + 9, Screen::kCols));
        break;
      case '\a': screen.Bell(); break;
      default: PaintGlyph(screen, b, Attr()); break;
    }
  }
}

void AnsiPainter::Csi(Screen& screen, char final) {
  if (params_.find('?') != std::string::npos) return;  // private modes change nothing painted
  const Params p(params_);
  const int row = screen.Row();
  const int col = screen.Col();
  const int count = p.Get(0, 1, 1, 255);
  switch (final) {
    case 'H':
    case 'f': screen.Locate(p.Get(0, 1, 1, 255), p.Get(1, 1, 1, 255)); break;
    case 'A': screen.Locate(row - count, col); break;
    case 'B': screen.Locate(row + count, col); break;
    case 'C': MoveTo(screen, row, col + count); break;
    case 'D': MoveTo(screen, row, col - count); break;
    case 's':
      savedRow_ = row;
      savedCol_ = col;
      break;
    case 'u': screen.Locate(savedRow_, savedCol_); break;
    case 'J': EraseDisplay(screen, p.Get(0, 0, 0, 3), Attr()); break;
    case 'K': EraseLine(screen, p.Get(0, 0, 0, 3), Attr()); break;
    case 'm': Sgr(); break;
    default: break;
  }
}

void AnsiPainter::Sgr() {
  const Params p(params_);
  // No parameter at all means 0, a reset.
  for (int i = 0; i < std::max(p.Count(), 1); ++i) {
    const int n = p.Get(i, 0, 0, 999);
    if (n == 0) {
      bold_ = blink_ = reverse_ = false;
      fg_ = 7;
      bg_ = 0;
    } else if (n == 1 || n == 22) {
      bold_ = n == 1;
    } else if (n == 5 || n == 25) {
      blink_ = n == 5;
    } else if (n == 7 || n == 27) {
      reverse_ = n == 7;
    } else if (n >= 30 && n <= 37) {
      fg_ = pc::PcOf(n - 30);
    } else if (n >= 40 && n <= 47) {
      bg_ = pc::PcOf(n - 40);
    } else if (n == 39) {
      fg_ = 7;
    } else if (n == 49) {
      bg_ = 0;
    }
  }
}

uint8_t AnsiPainter::Attr() const {
  int fg = reverse_ ? bg_ : fg_;
  const int bg = reverse_ ? fg_ : bg_;
  if (bold_) fg |= 8;
  return static_cast<uint8_t>(fg | (bg << 4) | (blink_ ? 0x80 : 0));
}

void AnsiPainter::Reset() { *this = AnsiPainter(); }
