#include "term/ansi.h"

#include <algorithm>
#include <span>

#include "term/pc_colors.h"

namespace {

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
// scrolls up and the cursor stays on its bottom row. The new row is blank
// in the painter's colours, as a terminal erases in its current ones.
int LineFeed(Screen& s, uint8_t attr) {
  if (s.Row() < s.WindowBottom()) return s.Row() + 1;
  s.ScrollUp();
  for (int c = 1; c <= Screen::kCols; ++c) s.Put(s.WindowBottom(), c, Cell{' ', attr});
  return s.WindowBottom();
}

// Paints at the cursor with pending wrap, as Screen::Print does, but in the
// painter's attribute.
void PaintGlyph(Screen& s, uint8_t ch, uint8_t attr) {
  int row = s.Row();
  int col = s.Col();
  if (s.WrapPending()) {
    row = LineFeed(s, attr);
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

// The byte-stream parser as data: for each state, rows of byte ranges with
// what to do and the state after; the first row that holds the byte wins.
using State = AnsiPainter::State;
enum class Action : uint8_t { kPrint, kExecute, kClear, kCollect, kDispatch, kIgnore };

struct Row {
  uint8_t first;
  uint8_t last;
  Action action;
  State next;
};

// Text: glyphs, and the controls a console obeys. The PC shows a glyph for
// every other control byte, CAN and SUB among them.
constexpr Row kGround[] = {
    {0x00, 0x17, Action::kExecute, State::kGround}, {0x18, 0x18, Action::kPrint, State::kGround},
    {0x19, 0x19, Action::kExecute, State::kGround}, {0x1A, 0x1A, Action::kPrint, State::kGround},
    {0x1B, 0x1B, Action::kClear, State::kEscape},   {0x1C, 0x1F, Action::kExecute, State::kGround},
    {0x20, 0xFF, Action::kPrint, State::kGround},
};

// Shared by every state inside a sequence, before its own rows: CAN and SUB
// cancel it, ESC starts another; a control, DEL or a high byte cannot
// belong to it, so it ends the sequence and is handled as text, and no
// text is swallowed.
constexpr Row kInSequence[] = {
    {0x18, 0x18, Action::kIgnore, State::kGround},  {0x1A, 0x1A, Action::kIgnore, State::kGround},
    {0x1B, 0x1B, Action::kClear, State::kEscape},   {0x00, 0x1F, Action::kExecute, State::kGround},
    {0x7F, 0x7F, Action::kExecute, State::kGround}, {0x80, 0xFF, Action::kPrint, State::kGround},
};

// After ESC: CSI, or intermediates and one final byte that paint nothing
// (a character set chosen, a line made double width).
constexpr Row kEscape[] = {
    {0x5B, 0x5B, Action::kClear, State::kCsi},
    {0x20, 0x2F, Action::kIgnore, State::kEscapeIntermediate},
    {0x30, 0x7E, Action::kIgnore, State::kGround},
};

// ESC and intermediates: waits for the final byte, which ends it.
constexpr Row kEscapeIntermediate[] = {
    {0x20, 0x2F, Action::kIgnore, State::kEscapeIntermediate},
    {0x30, 0x7E, Action::kIgnore, State::kGround},
};

// CSI: digits, ';' and '?' are its parameters; any other parameter or
// intermediate byte is a form no display file needs, ignored to its final.
constexpr Row kCsi[] = {
    {0x30, 0x39, Action::kCollect, State::kCsi},
    {0x3B, 0x3B, Action::kCollect, State::kCsi},
    {0x3F, 0x3F, Action::kCollect, State::kCsi},
    {0x20, 0x3F, Action::kIgnore, State::kCsiIgnore},
    {0x40, 0x7E, Action::kDispatch, State::kGround},
};

// A CSI that is malformed or too long: discarded whole, final byte included.
constexpr Row kCsiIgnore[] = {
    {0x20, 0x3F, Action::kIgnore, State::kCsiIgnore},
    {0x40, 0x7E, Action::kIgnore, State::kGround},
};

std::span<const Row> RowsOf(State state) {
  switch (state) {
    case State::kGround: return kGround;
    case State::kEscape: return kEscape;
    case State::kEscapeIntermediate: return kEscapeIntermediate;
    case State::kCsi: return kCsi;
    case State::kCsiIgnore: return kCsiIgnore;
  }
  return kGround;
}

const Row* Find(std::span<const Row> rows, uint8_t b) {
  for (const Row& row : rows) {
    if (b >= row.first && b <= row.last) return &row;
  }
  return nullptr;
}

}  // namespace

void AnsiPainter::Write(Screen& screen, std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    const Row* row = state_ == State::kGround ? nullptr : Find(kInSequence, b);
    if (!row) row = Find(RowsOf(state_), b);
    state_ = row->next;
    switch (row->action) {
      case Action::kPrint: PaintGlyph(screen, b, Attr()); break;
      case Action::kExecute: Execute(screen, b); break;
      case Action::kClear: params_.clear(); break;
      case Action::kCollect:
        if (params_.size() < kMaxParams) {
          params_.push_back(c);
        } else {
          state_ = State::kCsiIgnore;  // too long: discarded whole
        }
        break;
      case Action::kDispatch: Csi(screen, c); break;
      case Action::kIgnore: break;
    }
  }
}

// The controls a console obeys; every other control byte shows its glyph.
void AnsiPainter::Execute(Screen& screen, uint8_t b) {
  switch (b) {
    case '\r': MoveTo(screen, screen.Row(), 1); break;
    case '\n': {
      const int col = screen.Col();
      MoveTo(screen, LineFeed(screen, Attr()), col);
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
